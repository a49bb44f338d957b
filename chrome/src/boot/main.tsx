// The chrome's entry: the theme store initialises on import, then the document boots.
import '../styles/chrome.css';
import { boot_chrome } from './boot_chrome';

const container = document.getElementById('root');
if (!container) throw new Error('the chrome document has no element "root"');
boot_chrome(container);
