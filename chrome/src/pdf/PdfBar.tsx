import { useEffect, useState } from 'react';
import { FileText, Printer, ZoomIn, ZoomOut } from 'lucide-react';
import { get_zoom, print_tab, zoom_window, type ZoomDirection } from '../bridge/chrome_command_bridge';
import { log_failure } from '../bridge/log_failure';
import { Tooltip } from '../components/Tooltip';
import { zoom_percent_text } from './zoom_text';

export interface PdfBarProps {
  tab_id: string;
  /** The document's name: the tab's title. */
  name: string;
  /** Raised each time a zoom action ran; the level is read again then. */
  zoom_counter: number;
}

/** The bar over a PDF document: its name, the window's zoom level, zoom and print buttons. */
export function PdfBar({ tab_id, name, zoom_counter }: PdfBarProps) {
  const [level, set_level] = useState<number | null>(null);

  useEffect(() => {
    let live = true;
    get_zoom().then((answer) => {
      if (live && typeof answer === 'number') set_level(answer);
    }, log_failure('get_zoom failed:'));
    return () => {
      live = false;
    };
  }, [zoom_counter]);

  const zoom = (direction: ZoomDirection) => {
    zoom_window(direction).then((answer) => {
      if (typeof answer === 'number') set_level(answer);
    }, log_failure('zoom_window failed:'));
  };
  const percent = level === null ? null : zoom_percent_text(level);

  return (
    <div className="pdf-bar" data-no-drag="">
      <div className="pdf-bar-inner">
        <span className="pdf-bar-file">
          <FileText size={15} aria-hidden="true" />
          <span className="pdf-bar-name" title={name}>{name}</span>
        </span>
        <span className="pdf-bar-actions">
          <Tooltip content="Zoom out">
            <button type="button" className="icon-button" aria-label="Zoom out" onClick={() => zoom('out')}>
              <ZoomOut size={15} aria-hidden="true" />
            </button>
          </Tooltip>
          <Tooltip content="Reset to actual size">
            <button type="button" className="pdf-bar-zoom" aria-label={percent === null ? 'Zoom level' : `Zoom level ${percent}`}
              onClick={() => zoom('reset')}>
              {percent ?? '-'}
            </button>
          </Tooltip>
          <Tooltip content="Zoom in">
            <button type="button" className="icon-button" aria-label="Zoom in" onClick={() => zoom('in')}>
              <ZoomIn size={15} aria-hidden="true" />
            </button>
          </Tooltip>
          <Tooltip content="Print">
            <button type="button" className="icon-button" aria-label="Print"
              onClick={() => print_tab(tab_id).catch(log_failure('print_tab failed:'))}>
              <Printer size={15} aria-hidden="true" />
            </button>
          </Tooltip>
        </span>
      </div>
    </div>
  );
}
