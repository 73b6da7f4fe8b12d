// The browser's side of the text service (text_canvas.cpp): the page's own font stack draws
// whole runs into a 2D canvas, so the browser shapes joined scripts, orders right-to-left text
// and draws emoji in colour. One canvas serves every run: an OffscreenCanvas where the browser
// has one, else a canvas element (never a blank label). Statistics for the browser tests are
// on Module.arenaText (and window.arenaText); with window.arenaTextKeep set before the game
// starts, the last image of each text is kept there too (images[text]).
mergeInto(LibraryManager.library, {
    $ArenaText: {
        stack: 'system-ui, -apple-system, "Segoe UI", Roboto, "Noto Sans", "DejaVu Sans", ' +
            'sans-serif, "Apple Color Emoji", "Segoe UI Emoji", "Noto Color Emoji"',
        canvas: null,
        ctx: null,
        width: 0,
        height: 0,
        letter: null,
        rtl: null,
        stats: null,
        // Frames whose text work stats.frames keeps.
        FRAMES_KEPT: 2400,
        FRAME_VALUES: 5,  // the numbers kept of a frame, in arena_text_frame's order
        ring: null,
        last: null,
        // The statistics object: counts, and the last frames' text work.
        init: function () {
            if (ArenaText.stats) {
                return;
            }
            ArenaText.stats = {
                rasterizations: 0,
                measurements: 0,
                offscreen: true,
                workMs: 0,
                measureMs: 0,  // of workMs: in measureText, in drawing, in reading pixels back
                drawMs: 0,
                readMs: 0,
                // frames: {rasterizations, deferrals, layouts, workMs, fillMs} of the last
                // frames, oldest first (TextFrame in text.h); a getter over the ring below,
                // defined after.
                images: {},  // text -> {px, bold, width, height, x, y, data}, when kept
                font: function (px, bold) {
                    return (bold ? 'bold ' : '') + px + 'px ' + ArenaText.stack;
                },
            };
            // The last frames' records live in one array of numbers, made here at its full
            // size: a long run of frames costs the page nothing more. The list of records is
            // made when read, at most once a frame.
            var ring = {
                values: new Float64Array(ArenaText.FRAMES_KEPT * ArenaText.FRAME_VALUES),
                seen: 0,
                list: null,
            };
            ArenaText.ring = ring;
            Object.defineProperty(ArenaText.stats, 'frames', {
                enumerable: true,
                get: function () {
                    if (!ring.list) {
                        var n = Math.min(ring.seen, ArenaText.FRAMES_KEPT);
                        var list = new Array(n);
                        for (var i = 0; i < n; ++i) {
                            var at = ((ring.seen - n + i) % ArenaText.FRAMES_KEPT) *
                                ArenaText.FRAME_VALUES;
                            list[i] = {
                                rasterizations: ring.values[at], deferrals: ring.values[at + 1],
                                layouts: ring.values[at + 2], workMs: ring.values[at + 3],
                                fillMs: ring.values[at + 4],
                            };
                        }
                        ring.list = list;
                    }
                    return ring.list;
                },
            });
            Module['arenaText'] = ArenaText.stats;
            if (typeof window !== 'undefined') {
                window['arenaText'] = ArenaText.stats;
            }
            // Built at run time: the build's JavaScript tools need not read Unicode regexps.
            ArenaText.letter = new RegExp('\\p{L}', 'u');
            ArenaText.rtl = new RegExp('[\\p{Script=Hebrew}\\p{Script=Arabic}\\p{Script=Syriac}' +
                '\\p{Script=Thaana}\\p{Script=Nko}]', 'u');
        },
        surface: function () {
            if (!ArenaText.ctx) {
                ArenaText.init();
                var canvas = null;
                var ctx = null;
                if (typeof OffscreenCanvas !== 'undefined') {
                    try {
                        canvas = new OffscreenCanvas(1, 1);
                        ctx = canvas.getContext('2d', { willReadFrequently: true });
                    } catch (e) {
                        ctx = null;
                    }
                }
                if (!ctx && typeof document === 'undefined') {
                    // No page at all (the headless runner under node): runs are measured by a
                    // sans-serif's average proportions and have no ink.
                    canvas = { width: 1, height: 1 };
                    ctx = ArenaText.pageless();
                    ArenaText.stats.offscreen = false;
                }
                if (!ctx) {
                    canvas = document.createElement('canvas');
                    canvas.width = canvas.height = 1;
                    ctx = canvas.getContext('2d', { willReadFrequently: true });
                    ArenaText.stats.offscreen = false;
                }
                ArenaText.canvas = canvas;
                ArenaText.ctx = ctx;
                ArenaText.reset(1, 1);
            }
            return ArenaText.ctx;
        },
        // A 2D context that measures without a font and draws nothing.
        pageless: function () {
            var px = 10;
            return {
                set font(value) {
                    var m = /([0-9.]+)px/.exec(value);
                    px = m ? parseFloat(m[1]) : px;
                },
                measureText: function (text) {
                    return {
                        width: 0.55 * px * text.length,
                        fontBoundingBoxAscent: 0.93 * px,
                        fontBoundingBoxDescent: 0.24 * px,
                        actualBoundingBoxLeft: 0,
                        actualBoundingBoxRight: 0,
                        actualBoundingBoxAscent: 0,
                        actualBoundingBoxDescent: 0,
                    };
                },
                clearRect: function () {},
                strokeText: function () {},
                fillText: function () {},
            };
        },
        // Sizes the canvas (which clears it and its state) and sets what every run shares.
        reset: function (width, height) {
            var canvas = ArenaText.canvas, ctx = ArenaText.ctx;
            canvas.width = width;
            canvas.height = height;
            ctx.textAlign = 'left';
            ctx.textBaseline = 'alphabetic';
            ctx.lineJoin = 'round';
            ArenaText.font = ArenaText.dir = '';
        },
        // The paragraph's direction, from its first letter (as dir="auto" would).
        direction: function (text) {
            for (var i = 0; i < text.length; ++i) {
                var c = text.codePointAt(i);
                var s = String.fromCodePoint(c);
                if (c > 0xffff) {
                    ++i;
                }
                if (ArenaText.letter.test(s)) {
                    return ArenaText.rtl.test(s) ? 'rtl' : 'ltr';
                }
            }
            return 'ltr';
        },
        font: '',
        dir: '',
        metrics: null,  // font + text -> the last measureText of the frame
        setFont: function (ctx, text, px, bold) {
            var font = ArenaText.stats.font(px, bold);
            var dir = ArenaText.direction(text);
            // Assigning a font parses it: only when it changes.
            if (font !== ArenaText.font) {
                ctx.font = font;
                ArenaText.font = font;
            }
            if (dir !== ArenaText.dir) {
                ctx.direction = dir;
                ArenaText.dir = dir;
            }
            return font;
        },
        // measureText, once per run and frame (layout measures what is drawn next).
        measure: function (ctx, text, px, bold) {
            var key = ArenaText.setFont(ctx, text, px, bold) + '\n' + text;
            var memo = ArenaText.metrics || (ArenaText.metrics = new Map());
            var m = memo.get(key);
            if (!m) {
                m = ctx.measureText(text);
                memo.set(key, m);
            }
            return m;
        },
        css: function (rgba) {
            return 'rgba(' + (rgba & 255) + ',' + ((rgba >>> 8) & 255) + ',' +
                ((rgba >>> 16) & 255) + ',' + (((rgba >>> 24) & 255) / 255) + ')';
        },
    },

    arena_text_init__deps: ['$ArenaText'],
    arena_text_init: function () {
        ArenaText.init();
    },

    arena_text_measure__deps: ['$ArenaText'],
    arena_text_measure: function (utf8, px, bold, out) {
        var start = performance.now();
        var ctx = ArenaText.surface();
        var text = UTF8ToString(utf8);
        var m = ArenaText.measure(ctx, text, px, bold);
        ArenaText.stats.measureMs += performance.now() - start;
        var ascent = m.fontBoundingBoxAscent;
        var descent = m.fontBoundingBoxDescent;
        if (!(ascent >= 0) || !(descent >= 0)) {
            ascent = px * 0.93;  // no font box in this browser: a sans-serif's proportions
            descent = px * 0.24;
        }
        ++ArenaText.stats.measurements;
        HEAPF32[out >> 2] = m.width;
        HEAPF32[(out >> 2) + 1] = ascent;
        HEAPF32[(out >> 2) + 2] = descent;
        HEAPF32[(out >> 2) + 3] = ascent + descent;
    },

    // Draws the run; out: width, height, origin x, origin y. Returns 0 when it has no ink.
    arena_text_draw__deps: ['$ArenaText'],
    arena_text_draw: function (utf8, px, bold, fill, outline, outlineWidth, shadow, sx, sy,
        decorationOnly, out) {
        var start = performance.now();
        var ctx = ArenaText.surface();
        var text = UTF8ToString(utf8);
        ++ArenaText.stats.rasterizations;
        HEAPF32[out >> 2] = 0;
        HEAPF32[(out >> 2) + 1] = 0;
        var m = ArenaText.measure(ctx, text, px, bold);
        var x0 = -m.actualBoundingBoxLeft, x1 = m.actualBoundingBoxRight;
        var y0 = -m.actualBoundingBoxAscent, y1 = m.actualBoundingBoxDescent;
        if (!(x1 > x0) || !(y1 > y0)) {
            return 0;
        }
        var hasOutline = ((outline >>> 24) & 255) > 0 && outlineWidth > 0;
        var hasShadow = ((shadow >>> 24) & 255) > 0;
        var ox = hasShadow ? Math.round(sx) : 0, oy = hasShadow ? Math.round(sy) : 0;
        var pad = Math.ceil(hasOutline ? outlineWidth : 0) + 2;
        var left = Math.floor(x0) - pad + Math.min(0, ox);
        var top = Math.floor(y0) - pad + Math.min(0, oy);
        var w = Math.min(Math.ceil(x1) + pad + Math.max(0, ox) - left, 4096);
        var h = Math.min(Math.ceil(y1) + pad + Math.max(0, oy) - top, 4096);
        // The canvas only grows (resizing reallocates it); a run uses its top-left corner.
        if (ArenaText.width < w || ArenaText.height < h) {
            ArenaText.width = Math.max(ArenaText.width, Math.min(4096, Math.max(w, 512)));
            ArenaText.height = Math.max(ArenaText.height, Math.min(4096, Math.max(h, 128)));
            ArenaText.reset(ArenaText.width, ArenaText.height);
        } else {
            ctx.clearRect(0, 0, w, h);
        }
        ArenaText.setFont(ctx, text, px, bold);
        var x = -left, y = -top;
        if (hasShadow) {
            ctx.shadowColor = ArenaText.css(shadow);
            ctx.shadowOffsetX = ox;
            ctx.shadowOffsetY = oy;
            ctx.shadowBlur = 0;
        }
        if (hasOutline) {
            ctx.lineWidth = 2 * outlineWidth;
            ctx.strokeStyle = ArenaText.css(outline);
            ctx.strokeText(text, x, y);
            ctx.shadowColor = 'rgba(0,0,0,0)';  // the outline's shadow covers the fill's
        }
        if (!decorationOnly) {
            ctx.fillStyle = ArenaText.css((fill | 0xff000000) >>> 0);
            ctx.fillText(text, x, y);
        } else if (hasShadow && !hasOutline) {
            // The shadow alone: the glyphs drawn far off the canvas, their shadow on it.
            ctx.shadowOffsetX = ox + 8192;
            ctx.fillStyle = '#000';
            ctx.fillText(text, x - 8192, y);
        }
        ctx.shadowColor = 'rgba(0,0,0,0)';
        HEAPF32[out >> 2] = w;
        HEAPF32[(out >> 2) + 1] = h;
        HEAPF32[(out >> 2) + 2] = x;
        HEAPF32[(out >> 2) + 3] = y;
        ArenaText.stats.drawMs += performance.now() - start;
        ArenaText.last = { text: text, px: px, bold: bold, width: w, height: h, x: x, y: y };
        return 1;
    },

    // The pixels of the last run drawn, RGBA, into the heap at dst.
    arena_text_copy__deps: ['$ArenaText'],
    arena_text_copy: function (dst) {
        var start = performance.now();
        var last = ArenaText.last;
        var data = ArenaText.ctx.getImageData(0, 0, last.width, last.height).data;
        HEAPU8.set(data, dst);
        ArenaText.stats.readMs += performance.now() - start;
        if (typeof window !== 'undefined' && window['arenaTextKeep'] && last) {
            var kept = ArenaText.stats.images[last.text];
            if (!kept || kept.height <= last.height) {
                last.data = new Uint8ClampedArray(data);
                ArenaText.stats.images[last.text] = last;
            }
        }
    },

    arena_text_frame__deps: ['$ArenaText'],
    arena_text_frame: function (rasterizations, deferrals, layouts, workMs, fillMs) {
        ArenaText.init();
        if (ArenaText.metrics) {
            ArenaText.metrics.clear();
        }
        var stats = ArenaText.stats;
        stats.workMs += workMs;
        var ring = ArenaText.ring;
        var at = (ring.seen % ArenaText.FRAMES_KEPT) * ArenaText.FRAME_VALUES;
        ring.values[at] = rasterizations;
        ring.values[at + 1] = deferrals;
        ring.values[at + 2] = layouts;
        ring.values[at + 3] = workMs;
        ring.values[at + 4] = fillMs;
        ring.seen += 1;
        ring.list = null;
    },
});
