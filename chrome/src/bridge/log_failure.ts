/**
 * The console report of a failed command: the chrome keeps its last state and writes the native
 * error text, after `what` ("close_tab failed:", "crash state:", ...).
 */
export function log_failure(what: string): (failure: unknown) => void {
  return (failure) => console.error(what, failure);
}
