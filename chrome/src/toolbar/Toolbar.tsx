import { ChevronLeft, ChevronRight, House, RotateCw, X } from 'lucide-react';
import type { ReactNode } from 'react';
import { go_back, go_forward, go_home, reload_tab, stop_tab } from '../bridge/chrome_command_bridge';
import { log_failure } from '../bridge/log_failure';
import type { AccountStatus, TabView } from '../bridge/native_types';
import { SidePanelToggle } from '../components/SidePanelToggle';
import { Tooltip } from '../components/Tooltip';
import type { Theme } from '../theme/theme_store';
import { AccountButton } from './AccountButton';
import { ThemeToggle } from './ThemeToggle';

export interface ToolbarProps {
  active_tab: TabView | null;
  address_bar: ReactNode;
  account: AccountStatus | null;
  theme: Theme;
  theme_forced: boolean;
  side_panel_open: boolean;
  on_toggle_side_panel(): void;
  open_route(route: string): void;
  /** The download shelf, drawn at the right end before the account button. */
  download_shelf?: ReactNode;
}

function ToolbarButton({ label, disabled, onClick, children }: { label: string; disabled?: boolean; onClick: () => void; children: ReactNode }) {
  return (
    <Tooltip content={label}>
      <button type="button" className="icon-button" aria-label={label} disabled={disabled} onClick={onClick}>
        {children}
      </button>
    </Tooltip>
  );
}

/** The row under the tab bar: navigation buttons, the address bar, and the window's own buttons. */
export function Toolbar(props: ToolbarProps) {
  const { active_tab } = props;
  const on_tab = (command: (tab_id: string) => Promise<unknown>, name: string) => () => {
    if (active_tab) command(active_tab.id).catch(log_failure(`${name} failed:`));
  };
  const no_tab = active_tab === null;

  return (
    <div className="toolbar">
      <div className="toolbar-group">
        <ToolbarButton label="Back" disabled={no_tab} onClick={on_tab(go_back, 'go_back')}>
          <ChevronLeft size={18} aria-hidden="true" />
        </ToolbarButton>
        <ToolbarButton label="Forward" disabled={no_tab} onClick={on_tab(go_forward, 'go_forward')}>
          <ChevronRight size={18} aria-hidden="true" />
        </ToolbarButton>
        {active_tab?.loading ? (
          <ToolbarButton label="Stop" onClick={on_tab(stop_tab, 'stop_tab')}>
            <X size={16} aria-hidden="true" />
          </ToolbarButton>
        ) : (
          <ToolbarButton label="Reload" disabled={no_tab} onClick={on_tab(reload_tab, 'reload_tab')}>
            <RotateCw size={15} aria-hidden="true" />
          </ToolbarButton>
        )}
        <ToolbarButton label="Home" disabled={no_tab} onClick={on_tab(go_home, 'go_home')}>
          <House size={16} aria-hidden="true" />
        </ToolbarButton>
      </div>
      {props.address_bar}
      <div className="toolbar-group toolbar-end">
        {props.download_shelf}
        <AccountButton status={props.account} on_open={() => props.open_route('account')} />
        {props.theme_forced ? null : <ThemeToggle theme={props.theme} />}
        <SidePanelToggle open={props.side_panel_open} onToggle={props.on_toggle_side_panel} />
      </div>
    </div>
  );
}
