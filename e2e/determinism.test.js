// The same match in both builds: the headless runner built natively and built for the
// browser's engine (wasm, run by node) plays the same seeds with the same options and
// settings, and must log the same events and end with the same world hash. The hashes go to
// build/e2e/determinism.json, side by side.
'use strict';

const { test } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { execFileSync } = require('node:child_process');
const h = require('./helpers');

const NATIVE = process.env.ARENA_SIM_NATIVE ||
    path.join(h.ROOT, 'build', 'dev', 'apps', 'sim', 'arena_sim');
const WASM = process.env.ARENA_SIM_WASM ||
    path.join(h.ROOT, 'build', 'web', 'apps', 'sim', 'arena_sim.js');
const FINGERPRINT_NATIVE = process.env.ARENA_MATH_NATIVE ||
    path.join(h.ROOT, 'build', 'dev', 'apps', 'sim', 'arena_math_fingerprint');
const FINGERPRINT_WASM = process.env.ARENA_MATH_WASM ||
    path.join(h.ROOT, 'build', 'web', 'apps', 'sim', 'arena_math_fingerprint.js');
const SETTINGS = path.join(h.ROOT, 'assets', 'settings.json');
const SEEDS = [1, 2, 3];
// A minute of a match, started from the menu a second in.
const OPTIONS = ['--seconds', '60', '--fire', 'StartGame@1', '--settings', SETTINGS];

function run(command, args) {
    return execFileSync(command, args, { encoding: 'utf8', maxBuffer: 64 * 1024 * 1024 });
}

function endHash(log) {
    const end = log.trim().split('\n').map((line) => JSON.parse(line)).find((e) => e.type === 'end');
    assert.ok(end, 'the log has an end record');
    return end.worldHash;
}

test('three seeds end with the same world hash natively and in the browser build', () => {
    for (const [file, build] of [[NATIVE, 'the dev preset'], [WASM, 'the web preset']]) {
        assert.ok(fs.existsSync(file), `${file} is missing: build arena_sim in ${build}`);
    }
    const rows = [];
    for (const seed of SEEDS) {
        const args = ['--seed', String(seed), ...OPTIONS];
        const native = run(NATIVE, args);
        const browser = run(process.execPath, ['--no-experimental-fetch', WASM, ...args]);
        rows.push({ seed, seconds: 60, native: endHash(native), browser: endHash(browser) });
        // Every event alike, not only the last: a difference shows where the runs part. A car's
        // name in the log carries its object's slot number, which belongs to the engine's
        // bookkeeping, not to the match: the names are compared without it.
        const unslotted = (log) => log.replace(/#\d+"/g, '#"');
        assert.equal(unslotted(browser), unslotted(native), `seed ${seed}: the two builds' event logs`);
    }
    fs.writeFileSync(h.outputPath('determinism.json'), JSON.stringify(rows, null, 2) + '\n');
    console.log('world hashes: ' + JSON.stringify(rows));
    for (const row of rows) {
        assert.match(row.native, /^[0-9a-f]{16}$/);
        assert.equal(row.browser, row.native, `seed ${row.seed}`);
    }
});

// The engine's own maths and the random shapes built on them, bit for bit: whatever the game
// uses today, the functions it will use agree between the builds.
test('the deterministic math functions give the same bits in both builds', () => {
    for (const [file, build] of [[FINGERPRINT_NATIVE, 'the dev preset'], [FINGERPRINT_WASM, 'the web preset']]) {
        assert.ok(fs.existsSync(file), `${file} is missing: build arena_math_fingerprint in ${build}`);
    }
    const native = run(FINGERPRINT_NATIVE, []).trim().split('\n');
    const browser = run(process.execPath, ['--no-experimental-fetch', FINGERPRINT_WASM]).trim().split('\n');
    assert.ok(native.length >= 14, native.join('\n'));
    assert.deepEqual(browser, native);
});
