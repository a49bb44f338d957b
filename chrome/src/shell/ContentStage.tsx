import type { TabView } from '../bridge/native_types';
import { SidePanel } from '../side_panel/SidePanel';
import { ContentFrame } from './ContentFrame';
import type { use_side_panel } from './use_side_panel';

interface ContentStageProps {
  active_tab: TabView | null;
  side_panel: ReturnType<typeof use_side_panel>;
  navigate: (text: string) => void;
  open_route: (route: string) => void;
}

/** Below the chrome: the page's area (an internal page drawn here, a web page's view laid over it) and the side panel. */
export function ContentStage({ active_tab, side_panel, navigate, open_route }: ContentStageProps) {
  return (
    <div className="stage">
      <section className="content" aria-label="Browser content">
        <div className="content-frame">
          {active_tab && active_tab.target.kind !== 'web' ? (
            <ContentFrame target={active_tab.target} tabId={active_tab.id} navigate={navigate} openRoute={open_route} />
          ) : null}
        </div>
        <div className="content-ring" aria-hidden="true" />
      </section>
      <SidePanel sections={side_panel.sections} open={side_panel.open} on_close={side_panel.close}
        on_width={side_panel.report_width} />
    </div>
  );
}
