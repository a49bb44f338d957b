// A small static server for the built chrome, on a loopback port, for the browser tests (and for
// looking at the build by hand: `node scripts/serve_dist.mjs [port]`). It answers like the
// program's own scheme handler: the file with the media type of its extension, under the same
// page policy, and 404 for anything that is not a file of dist/.
import { createServer } from 'node:http';
import { readFile } from 'node:fs/promises';
import { dirname, extname, join, relative, resolve, sep, isAbsolute } from 'node:path';
import { fileURLToPath } from 'node:url';

export const DIST_DIR = resolve(dirname(fileURLToPath(import.meta.url)), '..', 'dist');

export const CONTENT_SECURITY_POLICY = "default-src 'self'; img-src 'self' http: https: data:";

const MEDIA_TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.woff2': 'font/woff2',
  '.png': 'image/png',
  '.ico': 'image/vnd.microsoft.icon',
  '.svg': 'image/svg+xml',
};

/** The file of `root` that a request path names, or null for anything outside it. */
function file_for(root, url_path) {
  let path;
  try {
    path = decodeURIComponent(new URL(url_path, 'http://localhost').pathname);
  } catch {
    return null;
  }
  if (path === '/') path = '/index.html';
  const file = resolve(root, '.' + path);
  const inside = relative(root, file);
  if (inside === '' || inside.startsWith('..' + sep) || inside === '..' || isAbsolute(inside)) return null;
  return file;
}

/** Serves `root` on 127.0.0.1; answers the base address and a close function. */
export function serve_dist(root = DIST_DIR, port = 0) {
  const server = createServer(async (request, response) => {
    const file = request.method === 'GET' || request.method === 'HEAD' ? file_for(root, request.url ?? '/') : null;
    let body = null;
    if (file) {
      try {
        body = await readFile(file);
      } catch {
        body = null;
      }
    }
    if (!body) {
      response.writeHead(404, { 'content-type': 'text/plain; charset=utf-8' });
      response.end('not found');
      return;
    }
    response.writeHead(200, {
      'content-type': MEDIA_TYPES[extname(file)] ?? 'application/octet-stream',
      'content-security-policy': CONTENT_SECURITY_POLICY,
      'cache-control': 'no-store',
    });
    response.end(request.method === 'HEAD' ? undefined : body);
  });
  return new Promise((resolve_started, reject) => {
    server.once('error', reject);
    server.listen(port, '127.0.0.1', () => {
      const { port: bound } = server.address();
      resolve_started({
        url: `http://127.0.0.1:${bound}`,
        close: () => new Promise((done) => server.close(() => done())),
      });
    });
  });
}

if (process.argv[1] && resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  const { url } = await serve_dist(DIST_DIR, Number(process.argv[2] ?? 0));
  console.log(`serving ${join(DIST_DIR)} at ${url}/index.html`);
}
