/**
 * Repeated reads of one list can answer out of order: the native side answers large lists from its
 * workers, and a large answer is fetched separately. A read's answer is current unless a read started
 * after it has answered already, so an older list never replaces a newer one.
 */
export function newest_answers() {
  let started = 0;
  let answered = 0;
  return {
    start() {
      const ticket = ++started;
      return {
        /** The read's place in the order: later reads have larger numbers. */
        ticket,
        /** Whether this read's answer may be shown; true at most once per read. */
        current(): boolean {
          if (ticket <= answered) return false;
          answered = ticket;
          return true;
        },
        /** Whether no read started after this one. */
        last: () => ticket === started,
      };
    },
  };
}
