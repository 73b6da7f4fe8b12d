// The site's service worker: keeps each version of the site whole in a cache of its own, so a
// second visit starts from the cache and plays with the network gone.
//
// - Install downloads every file of this version (the list below, written in by the build)
//   into the cache `arena-<version>` and marks it complete last; if any download fails, the
//   cache is dropped and the worker is not installed (the page goes on playing from the
//   network, and the previous version, if any, stays).
// - A visit to the page gets index.html from the newest complete version. Every other file is
//   named by its content hash, so whichever cache holds it holds the right bytes: a page never
//   mixes files of two versions. A version found during a visit is downloaded in the
//   background and starts on the next visit; the running game is never switched under it.
// - Once the new worker takes over (no page of the old one open), older caches are deleted.
'use strict';

const SITE = { version: 'dev', files: [] };

const PREFIX = 'arena-';
const CACHE = PREFIX + SITE.version;
const COMPLETE = '__complete__';  // a cache entry written after all the others

self.addEventListener('install', (event) => {
    event.waitUntil((async () => {
        const cache = await caches.open(CACHE);
        try {
            // index.html past the HTTP cache (it must be this version's, not an older copy);
            // the hashed files never change, and any copy of them will do.
            await cache.addAll(SITE.files.map((file) =>
                new Request(file, { cache: file === 'index.html' ? 'no-cache' : 'default' })));
            // A deploy between this script's download and the page's would pair this version's
            // files with another's page: refuse, and let the next visit try again.
            const page = await cache.match('index.html');
            if (page && !(await page.text()).includes(`"version":"${SITE.version}"`)) {
                throw new Error('index.html is not of version ' + SITE.version);
            }
            await cache.put(COMPLETE, new Response(JSON.stringify({
                version: SITE.version, installed: Date.now(),
            }), { headers: { 'Content-Type': 'application/json' } }));
        } catch (error) {
            await caches.delete(CACHE);
            throw error;
        }
    })());
});

self.addEventListener('activate', (event) => {
    event.waitUntil((async () => {
        for (const name of await caches.keys()) {
            if (name.startsWith(PREFIX) && name !== CACHE) {
                await caches.delete(name);
            }
        }
    })());
});

// The index.html of the newest version whose cache is complete, or undefined.
async function newestPage() {
    let newest = null;
    for (const name of await caches.keys()) {
        if (!name.startsWith(PREFIX)) {
            continue;
        }
        const cache = await caches.open(name);
        const marker = await cache.match(COMPLETE);
        if (!marker) {
            continue;
        }
        const { installed } = await marker.json();
        if (!newest || installed >= newest.installed) {
            newest = { installed, cache };
        }
    }
    return newest ? newest.cache.match('index.html') : undefined;
}

function isPage(url) {
    const scope = new URL(self.registration.scope).pathname;
    return url.pathname === scope || url.pathname === scope + 'index.html';
}

self.addEventListener('fetch', (event) => {
    const request = event.request;
    const url = new URL(request.url);
    if (request.method !== 'GET' || url.origin !== self.location.origin) {
        return;
    }
    if (request.mode === 'navigate') {
        if (isPage(url)) {
            event.respondWith(newestPage().then((page) => page || fetch(request)));
        }
        return;
    }
    event.respondWith(caches.match(request, { ignoreSearch: true, ignoreVary: true })
        .then((cached) => cached || fetch(request)));
});
