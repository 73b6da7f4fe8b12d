#!/usr/bin/env python3
"""Turns the page folder (everything the browser build and its page put together) into the
deployable site: every file named by its content hash except index.html and the service
worker, references rewritten to those names, and each file stored precompressed beside itself
(NAME.gz, NAME.br) for a server to pick by the request's Accept-Encoding.

    make_site.py PAGE_DIR SITE_DIR REPORT_JSON

Every file in PAGE_DIR takes part, whatever made it (the emscripten runtime and any JS library
linked into it, the data package, the page's own files): nothing here lists them. A text file
(.html, .css, .webmanifest, .json, .svg) that names another file of the folder is rewritten to
the other's hashed name before its own hash is taken, so a change anywhere renames every file
that leads to it. JavaScript is not rewritten: the page finds files through the table written
into index.html (<script type="application/json" id="arena-site">), and the service worker gets
the version and its whole file list.

The site folder is rebuilt from scratch (it holds one version, as deployed); REPORT_JSON (kept
outside it) records the version, the names and the raw, gzip and brotli size of every file.
"""

import gzip
import hashlib
import json
import os
import re
import shutil
import subprocess
import sys

UNHASHED = {'index.html', 'sw.js'}  # stable addresses: the entry page and the worker script
TEXT = ('.html', '.css', '.webmanifest', '.json', '.svg')
HASH_LENGTH = 10
SITE_TABLE = re.compile(r'(<script type="application/json" id="arena-site">)(.*?)(</script>)',
                        re.S)
WORKER_TABLE = re.compile(r'^const SITE = .*?;$', re.M)


def hashed_name(name, data):
    digest = hashlib.sha256(data).hexdigest()[:HASH_LENGTH]
    folder, base = os.path.split(name)
    stem, dot, ext = base.partition('.')
    return os.path.join(folder, f'{stem}.{digest}.{ext}' if dot else f'{stem}.{digest}')


def reference(name):
    # The name as a whole token: not part of a longer file name or identifier.
    return re.compile(r'(?<![\w.\-/])' + re.escape(name) + r'(?![\w\-]|\.\w)')


def read_page(page):
    files = {}
    for folder, _, names in os.walk(page):
        for base in names:
            full = os.path.join(folder, base)
            name = os.path.relpath(full, page).replace(os.sep, '/')
            with open(full, 'rb') as f:
                files[name] = f.read()
    return files


def name_files(files):
    """Hashed names for every file, leaves first; returns ({logical: served}, {logical: bytes})."""
    names = {}
    contents = {}
    patterns = {name: reference(name) for name in files}
    refs = {}
    for name, data in files.items():
        refs[name] = set()
        if name.endswith(TEXT):
            text = data.decode('utf-8')
            refs[name] = {other for other in files if other != name and patterns[other].search(text)}
    pending = set(files)
    while pending:
        ready = sorted(n for n in pending if not (refs[n] & pending) and n not in UNHASHED)
        if not ready:
            break
        for name in ready:
            data = files[name]
            if refs[name]:
                text = data.decode('utf-8')
                for other in sorted(refs[name], key=len, reverse=True):
                    text = patterns[other].sub(names[other], text)
                data = text.encode('utf-8')
            names[name] = hashed_name(name, data)
            contents[name] = data
            pending.discard(name)
    cycle = pending - UNHASHED
    if cycle:
        raise SystemExit('make_site: files that name each other: ' + ', '.join(sorted(cycle)))
    return names, contents


def finish_entry_files(files, names, contents):
    """index.html and sw.js: references rewritten, the site's table written in."""
    served = [names[n] for n in sorted(names)]
    # The version changes with any file: the hashed ones through their names, the others here.
    digest = hashlib.sha256('\n'.join(served).encode())
    for name in sorted(UNHASHED & set(files)):
        digest.update(files[name])
    version = digest.hexdigest()[:HASH_LENGTH]
    table = {
        'version': version,
        'files': {n: names[n] for n in sorted(names)},
        'sizes': {n: len(contents[n]) for n in sorted(names)},
    }
    if 'index.html' in files:
        text = files['index.html'].decode('utf-8')
        for other in sorted(names, key=len, reverse=True):
            text = reference(other).sub(names[other], text)
        if not SITE_TABLE.search(text):
            raise SystemExit('make_site: index.html has no <script type="application/json" '
                             'id="arena-site"> element for the table of files')
        body = json.dumps(table, separators=(',', ':')).replace('</', '<\\/')
        text = SITE_TABLE.sub(lambda m: m.group(1) + body + m.group(3), text, count=1)
        contents['index.html'] = text.encode('utf-8')
        names['index.html'] = 'index.html'
    if 'sw.js' in files:
        text = files['sw.js'].decode('utf-8')
        worker = {'version': version, 'files': ['index.html'] + served}
        if not WORKER_TABLE.search(text):
            raise SystemExit('make_site: sw.js has no "const SITE = ...;" line')
        text = WORKER_TABLE.sub(lambda m: 'const SITE = ' + json.dumps(worker) + ';', text,
                                count=1)
        contents['sw.js'] = text.encode('utf-8')
        names['sw.js'] = 'sw.js'
    return version


def brotli(data):
    try:
        return subprocess.run(['brotli', '--quality=11', '--stdout', '-'], input=data,
                              stdout=subprocess.PIPE, check=True).stdout
    except FileNotFoundError:
        raise SystemExit('make_site: brotli is missing: apt-get install brotli')


def write_site(site, names, contents):
    if os.path.isdir(site):
        shutil.rmtree(site)
    sizes = {}
    for name in sorted(names):
        path = os.path.join(site, names[name])
        os.makedirs(os.path.dirname(path), exist_ok=True)
        data = contents[name]
        packed = {'gz': gzip.compress(data, 9, mtime=0), 'br': brotli(data)}
        with open(path, 'wb') as f:
            f.write(data)
        for ext, body in packed.items():
            with open(f'{path}.{ext}', 'wb') as f:
                f.write(body)
        sizes[names[name]] = {'raw': len(data), 'gzip': len(packed['gz']),
                              'brotli': len(packed['br'])}
    return sizes


def main(page, site, report):
    files = read_page(page)
    script = open(__file__, 'rb').read()
    digest = hashlib.sha256(script)
    for name in sorted(files):
        digest.update(name.encode() + b'\0' + files[name])
    digest = digest.hexdigest()
    # Nothing changed since the last run: the site stands (brotli at its best is not quick).
    if os.path.isdir(site) and os.path.exists(report):
        with open(report) as f:
            if json.load(f).get('input') == digest:
                return
    names, contents = name_files(files)
    version = finish_entry_files(files, names, contents)
    sizes = write_site(site, names, contents)
    total = {k: sum(s[k] for s in sizes.values()) for k in ('raw', 'gzip', 'brotli')}
    with open(report, 'w') as f:
        json.dump({'input': digest, 'version': version, 'files': names, 'sizes': sizes,
                   'total': total}, f, indent=2, sort_keys=True)
        f.write('\n')
    print(f'site {version}: {len(names)} files, {total["gzip"]} bytes gzip, '
          f'{total["brotli"]} brotli ({total["raw"]} raw)')


if __name__ == '__main__':
    if len(sys.argv) != 4:
        raise SystemExit(__doc__)
    main(*sys.argv[1:])
