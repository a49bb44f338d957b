import { Search, Upload } from 'lucide-react';
import { Button } from '../components/Button';
import { Surface } from '../components/Surface';
import type { BookmarkImports } from './use_bookmark_imports';

/** The card that looks for other browsers' bookmarks on this computer and imports the one chosen. */
export function BringBookmarks({ imports }: { imports: BookmarkImports }) {
  const { found, looking } = imports;
  return (
    <Surface className="ip-card quorvane-texture bm-bring">
      <div className="bm-bring-head">
        <div className="ip-row-copy">
          <span className="ip-row-label">
            <Upload size={14} className="ip-row-icon" aria-hidden="true" /> Bring bookmarks from another browser
          </span>
          <span className="ip-row-hint">
            {'Looks for Chrome, Edge, Brave, Vivaldi, Chromium and Opera profiles already on this computer. '}
            <em>Nothing is read or copied until you choose one</em>
            {' - the search only lists what is there and counts what each one holds. Firefox stores its bookmarks in a database this does not read; use “Import from file” with an exported '}
            <code>bookmarks.html</code>
            {' instead.'}
          </span>
        </div>
        <div className="ip-row-actions">
          <Button variant="quiet" type="button" disabled={looking} onClick={() => void imports.look_for_browsers()}>
            <Search size={14} aria-hidden="true" />
            {looking ? ' Looking…' : found === null ? ' Look for browsers' : ' Look again'}
          </Button>
        </div>
      </div>
      {found !== null && found.length > 0 ? (
        <ul className="store-list bm-found">
          {found.map((file) => (
            <li key={file.path} className="store-row">
              <span className="store-row-main">
                <span className="store-row-title">
                  {file.browser} <span className="bm-found-profile">{file.profile}</span>
                </span>
                <span className="store-row-url">{`${file.count}${file.count === 1 ? ' bookmark' : ' bookmarks'}`}</span>
              </span>
              <Button variant="quiet" type="button" onClick={() => void imports.import_found(file)}>Import</Button>
            </li>
          ))}
        </ul>
      ) : null}
    </Surface>
  );
}
