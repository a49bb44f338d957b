/** What the content frame gives every internal page. */
export interface PageProps {
  tabId: string;
  /** Loads typed-address text into this tab. */
  navigate: (text: string) => void;
  /** Opens another internal page in a new tab of this window. */
  openRoute: (route: string) => void;
}
