export function CreditLine() {
  return <p className="ip-credit">Quorvane - a Brimcastle browser</p>;
}
