import { gzipSync } from 'node:zlib';
// A static server for the web page, on 127.0.0.1 only, with no dependencies.
// The tests import it to serve a built site, with some files replaced
// (a damaged place file) or taken away (a 404):
//   const server = await start('build-web/site', {overrides: {'/data/Towns.Txt': Buffer.from('...')}});
//   ... server.url ...
//   await server.close();
// server.requests lists what it answered, in order: {path, status, bytes}.
// and scripts/run.sh --web runs it:
//   node tests/web/serve.mjs <folder> [port]     (port 0 or none: a free one)
// Every answer says no-store, so that a page reloaded after a rebuild, or
// the same address served with other overrides, never shows an old file.
import { createServer } from 'node:http';
import { readFile, stat } from 'node:fs/promises';
import { extname, join, normalize, resolve, sep } from 'node:path';
import { fileURLToPath } from 'node:url';

const types = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.json': 'application/json',
  '.webmanifest': 'application/manifest+json',
  '.wasm': 'application/wasm',
  '.png': 'image/png',
  '.webp': 'image/webp',
  '.ttf': 'font/ttf',
  '.woff2': 'font/woff2',
  '.svg': 'image/svg+xml',
  '.ico': 'image/x-icon',
  '.bmp': 'image/bmp',
  // The place files are read as bytes by the page, whatever their encoding:
  // no charset is claimed for them.
  '.txt': 'text/plain',
};

// Pictures and WOFF2 are compressed already; text, scripts and the wasm are not.
const compressible = (type) => !type.startsWith('image/') && type !== 'font/woff2';

export function contentType(path) {
  return types[extname(path).toLowerCase()] ?? 'application/octet-stream';
}

// The file under root for a request path, or null for one that climbs out.
function fileFor(root, pathname) {
  let decoded;
  try {
    decoded = decodeURIComponent(pathname);
  } catch {
    return null;
  }
  if (decoded.includes('\0')) return null;
  const file = normalize(join(root, decoded));
  return file === root || file.startsWith(root + sep) ? file : null;
}

export async function start(folder, { port = 0, overrides = {} } = {}) {
  const root = resolve(folder);
  const requests = [];
  const server = createServer(async (request, response) => {
    // Compressed where the browser takes it, as any web host compresses:
    // what the page transfers, and how soon it draws, are measured so.
    const send = (status, body, type) => {
      requests.push({ path: new URL(request.url, 'http://127.0.0.1').pathname, status, bytes: body.length });
      const headers = { 'Content-Type': type, 'Cache-Control': 'no-store', Vary: 'Accept-Encoding' };
      if (compressible(type) && /\bgzip\b/.test(request.headers['accept-encoding'] || '')) {
        body = gzipSync(body);
        headers['Content-Encoding'] = 'gzip';
      }
      headers['Content-Length'] = body.length;
      response.writeHead(status, headers);
      response.end(request.method === 'HEAD' ? undefined : body);
    };
    if (request.method !== 'GET' && request.method !== 'HEAD') {
      send(405, Buffer.from('method not allowed\n'), 'text/plain');
      return;
    }
    const { pathname } = new URL(request.url, 'http://127.0.0.1');
    if (Object.hasOwn(overrides, pathname)) {
      const body = overrides[pathname];
      if (body === null) send(404, Buffer.from('not found\n'), 'text/plain');
      else send(200, Buffer.from(body), contentType(pathname));
      return;
    }
    let file = fileFor(root, pathname);
    if (file === null) {
      send(403, Buffer.from('forbidden\n'), 'text/plain');
      return;
    }
    try {
      if ((await stat(file)).isDirectory()) file = join(file, 'index.html');
      send(200, await readFile(file), contentType(file));
    } catch {
      send(404, Buffer.from('not found\n'), 'text/plain');
    }
  });
  await new Promise((done, failed) => {
    server.once('error', failed);
    server.listen(port, '127.0.0.1', done);
  });
  // Keep-alive sockets of a closed browser must not hold close() up.
  server.keepAliveTimeout = 1000;
  const url = `http://127.0.0.1:${server.address().port}/`;
  return {
    url,
    requests,
    close: () =>
      new Promise((done) => {
        server.closeAllConnections?.();
        server.close(() => done());
      }),
  };
}

if (process.argv[1] && resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  const [folder, port = '0'] = process.argv.slice(2);
  if (!folder || !/^\d+$/.test(port)) {
    console.error('usage: node serve.mjs <folder> [port]');
    process.exit(2);
  }
  try {
    if (!(await stat(folder)).isDirectory()) throw new Error(`${folder} is not a folder`);
  } catch (error) {
    console.error(`serve.mjs: ${error.message}`);
    process.exit(1);
  }
  const server = await start(folder, { port: Number(port) });
  console.log(`serving ${resolve(folder)} at ${server.url}`);
  const stop = async () => {
    await server.close();
    process.exit(0);
  };
  process.on('SIGINT', stop);
  process.on('SIGTERM', stop);
}
