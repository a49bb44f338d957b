import { useRef, type KeyboardEvent } from 'react';

/** Runs `commit` on Enter and on leaving the input, `cancel` on Escape; an input commits at most once. */
export function use_edit_keys(commit: () => void, cancel: () => void) {
  const done = useRef(false);
  const finish = (action: () => void) => {
    if (done.current) return;
    done.current = true;
    action();
  };
  return {
    start: () => {
      done.current = false;
    },
    onKeyDown: (event: KeyboardEvent<HTMLInputElement>) => {
      if (event.key === 'Enter') {
        event.preventDefault();
        finish(commit);
      } else if (event.key === 'Escape') {
        event.preventDefault();
        finish(cancel);
      }
    },
    onBlur: () => finish(commit),
  };
}

export type EditKeys = ReturnType<typeof use_edit_keys>;
