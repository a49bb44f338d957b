import { brand_mark_for_theme } from '../theme/brand_mark';
import { theme_is_forced } from '../theme/theme_store';
import { use_effective_theme } from '../theme/use_effective_theme';
import { ThemeToggle } from './ThemeToggle';
import { use_first_paint_mark } from './use_first_paint_mark';
import { WindowControls } from './WindowControls';
import { on_window_drag_press } from './window_drag';

/** The browser view of every window but "setup": for now its frame, mark and window controls. */
export function BrowserShell() {
  const theme = use_effective_theme();
  const brand_mark = brand_mark_for_theme(theme);
  use_first_paint_mark();

  return (
    <div className="browser-shell">
      <header className="tabbar" onMouseDown={(event) => on_window_drag_press(event.nativeEvent)}>
        <span className="tabbar-brand">
          <img src={brand_mark} alt="" width={20} height={20} draggable={false} />
        </span>
        <span className="tabbar-title">Quorvane</span>
        <div className="tabbar-drag" />
        {theme_is_forced() ? null : <ThemeToggle theme={theme} />}
        <WindowControls />
      </header>
      <main className="shell-stage">
        <section className="shell-welcome" aria-label="Quorvane">
          <img className="shell-welcome-mark" src={brand_mark} alt="" width={64} height={64} draggable={false} />
          <h1 className="shell-welcome-title">Quorvane</h1>
        </section>
      </main>
    </div>
  );
}
