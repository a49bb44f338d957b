import { UserRound } from 'lucide-react';
import type { AccountStatus } from '../bridge/native_types';
import { class_names } from '../components/class_names';
import { Tooltip } from '../components/Tooltip';

/** Opens the account page; shows the avatar (or a placeholder) and a dot that is green while signed in. */
export function AccountButton({ status, on_open }: { status: AccountStatus | null; on_open: () => void }) {
  const signed_in = status?.signedIn === true;
  const avatar = status?.profile?.avatarUrl ?? null;
  const label = signed_in ? 'Mirravel ID account' : 'Sign in with Mirravel ID';
  return (
    <Tooltip content={label}>
      <button type="button" className="icon-button toolbar-account-button" aria-label={label} onClick={on_open}>
        {avatar ? (
          <span className="toolbar-account-avatar">
            <img src={avatar} alt="" referrerPolicy="no-referrer" draggable={false} />
            <span className={class_names('toolbar-account-status', signed_in && 'is-connected')} />
          </span>
        ) : (
          <span className="toolbar-account-fallback">
            <UserRound size={14} aria-hidden="true" />
            <span className={class_names('toolbar-account-status', signed_in && 'is-connected')} />
          </span>
        )}
      </button>
    </Tooltip>
  );
}
