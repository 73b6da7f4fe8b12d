#!/usr/bin/env python3
"""Serves the web build's site folder the way a CDN in front of it should.

- Content-Type by extension (.wasm as application/wasm, the manifest as a web app manifest).
- The precompressed copy beside each file (NAME.br, NAME.gz) when the request's
  Accept-Encoding takes it: the smallest the client accepts, with Content-Encoding and
  Vary: Accept-Encoding; the file as it is otherwise.
- Cache-Control: files named by their content hash (name.0123abcdef.ext) never change and may
  be kept for a year; everything else (index.html, the service worker) is checked every time
  (no-cache), answered with 304 Not Modified while its ETag still holds.

    serve_site.py [--host H] [--port P] [--quiet] SITE_DIR

Port 0 picks a free one; the first line of output names the address.
"""

import argparse
import email.utils
import hashlib
import http.server
import os
import re
import sys
import urllib.parse

TYPES = {
    '.html': 'text/html; charset=utf-8',
    '.js': 'text/javascript; charset=utf-8',
    '.mjs': 'text/javascript; charset=utf-8',
    '.css': 'text/css; charset=utf-8',
    '.json': 'application/json',
    '.webmanifest': 'application/manifest+json',
    '.wasm': 'application/wasm',
    '.data': 'application/octet-stream',
    '.svg': 'image/svg+xml',
    '.png': 'image/png',
    '.jpg': 'image/jpeg',
    '.webp': 'image/webp',
    '.ico': 'image/x-icon',
    '.txt': 'text/plain; charset=utf-8',
    '.ttf': 'font/ttf',
    '.otf': 'font/otf',
    '.woff2': 'font/woff2',
    '.gz': 'application/gzip',
    '.br': 'application/octet-stream',
}
ENCODINGS = (('br', '.br'), ('gzip', '.gz'))  # Content-Encoding, suffix of the stored copy
HASHED = re.compile(r'\.[0-9a-f]{10}(\.[^/]*)?$')
IMMUTABLE = 'public, max-age=31536000, immutable'


def accepted(header):
    """Content codings the Accept-Encoding header allows (q above 0)."""
    allowed = set()
    refused = set()
    for part in (header or '').split(','):
        fields = part.strip().split(';')
        coding = fields[0].strip().lower()
        if not coding:
            continue
        q = 1.0
        for param in fields[1:]:
            name, _, value = param.strip().partition('=')
            if name.strip() == 'q':
                try:
                    q = float(value)
                except ValueError:
                    q = 0.0
        (allowed if q > 0 else refused).add(coding)
    if '*' in allowed:
        allowed |= {c for c, _ in ENCODINGS} - refused
    return allowed


class SiteHandler(http.server.BaseHTTPRequestHandler):
    server_version = 'arena-site'
    protocol_version = 'HTTP/1.1'  # keep-alive: every answer carries its length
    disable_nagle_algorithm = True  # headers and body go out at once, not 40 ms apart
    root = '.'
    quiet = False
    etags = {}  # (path, size, mtime) -> ETag

    def log_message(self, format, *args):
        if not self.quiet:
            sys.stderr.write('%s - %s\n' % (self.address_string(), format % args))

    def do_HEAD(self):
        self.respond(body=False)

    def do_GET(self):
        self.respond(body=True)

    def resolve(self):
        path = urllib.parse.unquote(urllib.parse.urlsplit(self.path).path)
        if path.endswith('/'):
            path += 'index.html'
        full = os.path.realpath(os.path.join(self.root, path.lstrip('/')))
        if not (full == self.root or full.startswith(self.root + os.sep)):
            return None
        return full if os.path.isfile(full) else None

    def etag(self, path):
        stat = os.stat(path)
        key = (path, stat.st_size, stat.st_mtime_ns)
        if key not in self.etags:
            with open(path, 'rb') as f:
                self.etags[key] = '"%s"' % hashlib.sha256(f.read()).hexdigest()[:20]
        return self.etags[key]

    def respond(self, body):
        full = self.resolve()
        if full is None:
            self.send_error(404, 'Not Found')
            return
        base = os.path.basename(full)
        stem, ext = os.path.splitext(base)
        # The smallest representation the client takes.
        chosen, coding = full, None
        codings = accepted(self.headers.get('Accept-Encoding'))
        for name, suffix in ENCODINGS:
            copy = full + suffix
            if name in codings and os.path.isfile(copy) and \
                    os.path.getsize(copy) < os.path.getsize(chosen):
                chosen, coding = copy, name
        etag = self.etag(chosen)
        hashed = HASHED.search(base) is not None
        headers = {
            'Content-Type': TYPES.get(ext.lower(), 'application/octet-stream'),
            'Cache-Control': IMMUTABLE if hashed else 'no-cache',
            'ETag': etag,
            'Last-Modified': email.utils.formatdate(os.path.getmtime(chosen), usegmt=True),
        }
        if ext.lower() not in ('.gz', '.br'):
            headers['Vary'] = 'Accept-Encoding'
        if coding:
            headers['Content-Encoding'] = coding
        if etag in [t.strip() for t in self.headers.get('If-None-Match', '').split(',')]:
            self.send_response(304)
            for name in ('Cache-Control', 'ETag', 'Vary'):
                if name in headers:
                    self.send_header(name, headers[name])
            self.end_headers()
            return
        with open(chosen, 'rb') as f:
            data = f.read()
        self.send_response(200)
        for name, value in headers.items():
            self.send_header(name, value)
        self.send_header('Content-Length', str(len(data)))
        self.end_headers()
        if body:
            self.wfile.write(data)


def main():
    parser = argparse.ArgumentParser(description='Serves the web build\'s site folder.')
    parser.add_argument('--host', default='127.0.0.1')
    parser.add_argument('--port', type=int, default=8080)
    parser.add_argument('--quiet', action='store_true', help='no line per request')
    parser.add_argument('site')
    args = parser.parse_args()
    if not os.path.isfile(os.path.join(args.site, 'index.html')):
        parser.error(f'{args.site} has no index.html: build the web preset first')
    SiteHandler.root = os.path.realpath(args.site)
    SiteHandler.quiet = args.quiet
    server = http.server.ThreadingHTTPServer((args.host, args.port), SiteHandler)
    host, port = server.server_address[:2]
    print(f'serving {args.site} on http://{host}:{port}/ (port {port})', flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == '__main__':
    main()
