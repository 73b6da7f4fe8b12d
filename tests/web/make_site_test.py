#!/usr/bin/env python3
"""make_site.py on small page folders: every file hashed and precompressed whatever made it,
references rewritten leaves first, the entry files' tables written in, no stale output."""

import gzip
import json
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
TOOL = os.path.join(HERE, '..', '..', 'apps', 'web', 'make_site.py')

INDEX = ('<link rel="stylesheet" href="style.css"><link rel="icon" href="icon.svg">'
         '<script type="application/json" id="arena-site">{}</script>'
         '<script src="shell.js"></script>')
WORKER = "'use strict';\nconst SITE = { version: 'dev', files: [] };\n"


@unittest.skipUnless(shutil.which('brotli'), 'brotli is not installed (apt-get install brotli)')
class MakeSite(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp()
        self.page = os.path.join(self.dir, 'page')
        os.makedirs(self.page)

    def tearDown(self):
        shutil.rmtree(self.dir)

    def write(self, name, text):
        path = os.path.join(self.page, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, 'w') as f:
            f.write(text)

    def build(self, site='site'):
        site = os.path.join(self.dir, site)
        report = site + '.json'
        subprocess.run([sys.executable, TOOL, self.page, site, report], check=True,
                       stdout=subprocess.DEVNULL)
        with open(report) as f:
            return site, json.load(f)

    def read(self, site, name):
        with open(os.path.join(site, name)) as f:
            return f.read()

    def test_every_file_is_hashed_rewritten_and_precompressed(self):
        self.write('index.html', INDEX)
        self.write('sw.js', WORKER)
        self.write('shell.js', 'fetch("game.wasm")')
        self.write('style.css', 'body { background: url(icon.svg) } /* icon.svg.map icon-2.svg */')
        self.write('icon.svg', '<svg/>')
        self.write('icon-2.svg', '<svg id="2"/>')
        self.write('extra/library.js', 'var x = 1;')  # made by anything, named by nobody
        site, report = self.build()
        files = report['files']
        for name in ('shell.js', 'style.css', 'icon.svg', 'icon-2.svg', 'extra/library.js'):
            self.assertRegex(files[name], r'\.[0-9a-f]{10}\.(js|css|svg)$', name)
        self.assertEqual(files['index.html'], 'index.html')
        self.assertEqual(files['sw.js'], 'sw.js')
        # Whole names only: icon.svg inside icon.svg.map and icon-2.svg are other names.
        css = self.read(site, files['style.css'])
        self.assertIn('url(%s)' % files['icon.svg'], css)
        self.assertIn('icon.svg.map %s */' % files['icon-2.svg'], css)
        # JavaScript is left as it is; the page looks names up in the table.
        self.assertEqual(self.read(site, files['shell.js']), 'fetch("game.wasm")')
        index = self.read(site, 'index.html')
        self.assertIn('href="%s"' % files['style.css'], index)
        self.assertIn('src="%s"' % files['shell.js'], index)
        table = json.loads(index.split('id="arena-site">')[1].split('</script>')[0])
        self.assertEqual(table['version'], report['version'])
        self.assertEqual(table['files']['extra/library.js'], files['extra/library.js'])
        self.assertEqual(table['sizes']['icon.svg'], len('<svg/>'))
        worker = self.read(site, 'sw.js')
        listed = json.loads(worker.split('const SITE = ')[1].split(';\n')[0])
        self.assertEqual(listed['version'], report['version'])
        self.assertEqual(sorted(listed['files']),
                         sorted(['index.html'] + [f for n, f in files.items() if n not in
                                                  ('index.html', 'sw.js')]))
        for served in files.values():
            raw = open(os.path.join(site, served), 'rb').read()
            self.assertEqual(gzip.decompress(open(os.path.join(site, served + '.gz'), 'rb').read()), raw)
            self.assertTrue(os.path.exists(os.path.join(site, served + '.br')), served)

    def test_a_change_renames_the_file_and_every_file_leading_to_it(self):
        self.write('index.html', INDEX)
        self.write('sw.js', WORKER)
        self.write('shell.js', '')
        self.write('style.css', 'a { background: url(icon.svg) }')
        self.write('icon.svg', '<svg/>')
        _, before = self.build('one')
        self.write('icon.svg', '<svg width="1"/>')
        site, after = self.build('two')
        self.assertNotEqual(after['files']['icon.svg'], before['files']['icon.svg'])
        self.assertNotEqual(after['files']['style.css'], before['files']['style.css'])
        self.assertEqual(after['files']['shell.js'], before['files']['shell.js'])
        self.assertNotEqual(after['version'], before['version'])
        # A change to index.html alone is a new version too.
        self.write('icon.svg', '<svg/>')
        self.write('index.html', INDEX + '<!-- -->')
        _, third = self.build('three')
        self.assertEqual(third['files'], before['files'])
        self.assertNotEqual(third['version'], before['version'])

    def test_the_site_folder_holds_only_this_version(self):
        self.write('index.html', INDEX)
        self.write('shell.js', 'one')
        site, first = self.build()
        self.write('shell.js', 'two')
        site, second = self.build()
        names = set(os.listdir(site))
        self.assertNotIn(first['files']['shell.js'], names)
        self.assertIn(second['files']['shell.js'], names)

    def test_files_that_name_each_other_are_refused(self):
        self.write('a.css', 'b.css')
        self.write('b.css', 'a.css')
        result = subprocess.run([sys.executable, TOOL, self.page, os.path.join(self.dir, 's'),
                                 os.path.join(self.dir, 's.json')], capture_output=True, text=True)
        self.assertNotEqual(result.returncode, 0)
        self.assertIn('a.css, b.css', result.stderr)


if __name__ == '__main__':
    unittest.main()
