export function Divider({ label }: { label?: string }) {
  return <div className="zv-divider">{label ? <span>{label}</span> : null}</div>;
}
