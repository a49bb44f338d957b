// What the engine leaves out of a drag between elements of the chrome, made up for in one place.
//
// - It asks a drop target again only when the pointer moves: a drag carried onto a target and held
//   still until its release hears dragenter and no dragover, so a target takes the drop on both.
// - It sends no dragend for a drag it calls off (let go where nothing took it, or with Escape): the
//   page next hears the pointer as mouse events, at once where the release was over it.

/** Takes the drop the event asks about (a dragenter or a dragover) as a move. */
export function take_drop(event: { preventDefault(): void; dataTransfer: DataTransfer | null }): void {
  event.preventDefault();
  if (event.dataTransfer) event.dataTransfer.dropEffect = 'move';
}

const DRAG_EVENTS = ['dragenter', 'dragover', 'dragleave'] as const;
const POINTER_EVENTS = ['mousemove', 'mousedown', 'mouseup'] as const;

/**
 * Calls `ended` once the page hears the pointer again after a drag it began: the first mouse event
 * after the drag has been over the page. The mouse event the engine sends as a drag begins comes
 * before any drag event and does not count; none comes while the drag goes on. Answers a function that
 * stops watching (call it at dragend, which ends the drag the usual way).
 */
export function watch_drag_end(ended: () => void): () => void {
  let over_page = false;
  const on_drag = () => {
    over_page = true;
  };
  const on_pointer = () => {
    if (!over_page) return;
    stop();
    ended();
  };
  const stop = () => {
    for (const name of DRAG_EVENTS) window.removeEventListener(name, on_drag, true);
    for (const name of POINTER_EVENTS) window.removeEventListener(name, on_pointer, true);
  };
  for (const name of DRAG_EVENTS) window.addEventListener(name, on_drag, true);
  for (const name of POINTER_EVENTS) window.addEventListener(name, on_pointer, true);
  return stop;
}
