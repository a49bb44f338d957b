import { Moon, Sun } from 'lucide-react';
import { Tooltip } from '../components/Tooltip';
import { toggle_theme } from '../theme/theme_store';
import type { Theme } from '../theme/theme_store';

/** Switches between the light and the dark theme; shows the sun while the dark theme is in force. */
export function ThemeToggle({ theme }: { theme: Theme }) {
  return (
    <Tooltip content="Toggle theme">
      <button type="button" className="icon-button" aria-label="Toggle theme" onClick={toggle_theme}>
        {theme === 'dark' ? <Sun size={16} aria-hidden="true" /> : <Moon size={16} aria-hidden="true" />}
      </button>
    </Tooltip>
  );
}
