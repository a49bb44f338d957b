import { useState } from 'react';
import { Earth } from 'lucide-react';
import { complete_bui } from '../bridge/chrome_command_bridge';
import { brand_mark_for_theme } from '../theme/brand_mark';
import { use_effective_theme } from '../theme/use_effective_theme';

function failure_text(failure: unknown, fallback: string): string {
  return failure instanceof Error ? failure.message : fallback;
}

/** The first-run view of the window "setup": for now its welcome and a way to finish. */
export function SetupWindow() {
  const theme = use_effective_theme();
  const [busy, set_busy] = useState(false);
  const [error, set_error] = useState('');

  function finish(): void {
    set_busy(true);
    set_error('');
    // On success the native side closes this window and shows the browser; nothing more to do.
    complete_bui().catch((failure: unknown) => {
      console.error('complete_bui failed:', failure);
      set_error(failure_text(failure, 'Could not finish setup.'));
      set_busy(false);
    });
  }

  return (
    <main className="bui-root">
      <header className="bui-header">
        <span className="bui-brand">
          <span className="bui-brand-mark"><Earth size={19} aria-hidden="true" /></span>
          Quorvane
        </span>
        <button type="button" className="bui-skip" disabled={busy} onClick={finish}>Skip setup</button>
      </header>
      <section className="bui-content" aria-live="polite">
        <div className="bui-welcome">
          <img className="bui-welcome-mark" src={brand_mark_for_theme(theme)} alt="" width={64} height={64}
            draggable={false} />
          <p className="bui-eyebrow">BASIC USER INITIALIZATION</p>
          <h1 className="bui-title">A calmer way to<br />find your way around.</h1>
          <p className="bui-lede">
            A quick introduction to Quorvane, followed by a few choices to make this browser yours.
            You can change everything later in Settings.
          </p>
        </div>
        {error ? <p className="bui-error" role="alert">{error}</p> : null}
      </section>
      <footer className="bui-bottom">
        <span>Made for curious minds.</span>
        <span>Quorvane · BUI</span>
      </footer>
    </main>
  );
}
