#!/usr/bin/env python3
"""Balance report: many seeded headless matches, one page of figures and plots.

Runs the headless runner once per seed and bot (one match each, in parallel), keeps the few
events that the figures need under OUT/logs/<bot>/seed-<N>.jsonl, and writes OUT/report.html
(self-contained, inline SVG) and OUT/figures.json. With --from-logs DIR it makes the same
report from logs kept earlier, without running anything.

    balance.py --sim build/release/apps/sim/arena_sim [--seeds 200] [--bot hunter,gears]
               [--settings FILE] [--out build/balance] [--jobs J] [--cap SECONDS]
    balance.py --from-logs build/balance/logs [--out DIR]
"""

import argparse
import concurrent.futures
import hashlib
import html
import json
import math
import os
import subprocess
import sys

SHIPPED = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'assets',
                       'settings.json')
BOTS = ('hunter', 'gears')
# What each bot stands for in the report.
BOT_ROLE = {'hunter': 'a practised player', 'gears': 'a new player'}
BOT_COLOUR = {'hunter': '#2b6cb0', 'gears': '#dd6b20'}
# How a match ended for the player: a car above its level, a car of its level (both go), a trap.
CAUSES = ('bigger car', 'equal car', 'trap')
CAUSE_COLOUR = {'bigger car': '#c53030', 'equal car': '#d69e2e', 'trap': '#6b46c1'}
# The aims the shipped settings are tuned toward, per bot: median time alive in seconds.
MEDIAN_AIM = {'hunter': 150.0, 'gears': 60.0}
EARLY_END = 10.0        # a match over within this many seconds ended "at once"
EARLY_END_SHARE = 0.05  # ... and fewer than this share of matches may
FIRST_LEVEL_AIM = 10.0  # the first level-up comes within this many seconds
FIRST_LEVEL_SHARE = 0.95
TRAP_SHARE = 0.25       # fewer than this share of the player's deaths are by trap
YOUNG_KILLER = 3.0      # a killer made less than this long before the kill came out of nowhere

# Events the figures read; the rest of the log is dropped as it streams in.
KEPT = tuple('{"type":"%s"' % t for t in
             ('run', 'transition', 'level', 'death', 'spawn', 'replacement', 'match'))


# ---------------------------------------------------------------------------------------------
# One match from its events.

def is_player(car):
    # Computer cars carry their object's index after '#'; the player's car is named alone.
    return bool(car) and '#' not in car


def summarize(events, bot, seed, cap):
    """The figures of one match from its events (dicts, in log order). A match still running
    when the run stopped (no "match" record) counts as alive until its last event."""
    start = None
    last = 0.0
    levels = []          # (seconds into the match, level) of the player's level changes
    born = {}            # computer car name -> time it was made
    death = None
    summary = None
    for e in events:
        kind = e.get('type')
        t = e.get('time', last)
        last = max(last, t)
        if kind == 'transition' and e.get('destination') == 'Ingame' and start is None:
            start = t
        elif kind in ('spawn', 'replacement'):
            born[e.get('car')] = t
        elif start is None:
            continue
        elif kind == 'level' and is_player(e.get('car')):
            levels.append((round(t - start, 3), e.get('level', 1)))
        elif kind == 'death' and is_player(e.get('victim')) and death is None:
            killer = e.get('killer', '')
            if e.get('cause') == 'trap':
                cause = 'trap'
            elif e.get('killerLevel', 0) > e.get('victimLevel', 0):
                cause = 'bigger car'
            else:
                cause = 'equal car'
            death = {
                'time': round(t - start, 3),
                'cause': cause,
                'level': e.get('victimLevel', 1),
                'killerLevel': e.get('killerLevel', 0),
                'killerAge': round(t - born[killer], 3) if killer in born else None,
            }
        elif kind == 'match' and summary is None:
            summary = e
    if start is None:
        start = 0.0
    if summary is not None:
        alive = summary.get('timeAlive', last - start)
        ended = True
    else:
        alive = death['time'] if death else min(cap, last - start)
        ended = death is not None
    first_up = next((t for t, level in levels if level > 1), None)
    level5 = next((t for t, level in levels if level >= 5), None)
    top = max([1] + [level for _, level in levels])
    return {
        'bot': bot,
        'seed': seed,
        'timeAlive': round(alive, 3),
        'ended': ended,
        'levels': levels,
        'firstLevelUp': first_up,
        'level5': level5,
        'topLevel': summary.get('topLevel', top) if summary else top,
        'kills': summary.get('kills', 0) if summary else 0,
        'death': death if ended else None,
    }


def read_log(path):
    events = []
    with open(path, encoding='utf-8') as f:
        for line in f:
            line = line.strip()
            if line:
                events.append(json.loads(line))
    return events


# ---------------------------------------------------------------------------------------------
# Figures over many matches.

def quantile(values, q):
    """The q-quantile of values by linear interpolation between order statistics."""
    if not values:
        return None
    v = sorted(values)
    pos = (len(v) - 1) * q
    lo = math.floor(pos)
    hi = min(lo + 1, len(v) - 1)
    return v[lo] + (v[hi] - v[lo]) * (pos - lo)


def share(count, total):
    return count / total if total else 0.0


def level_at(levels, t):
    level = 1
    for when, value in levels:
        if when > t:
            break
        level = value
    return level


def bot_figures(matches):
    n = len(matches)
    alive = [m['timeAlive'] for m in matches]
    firsts = [m['firstLevelUp'] for m in matches if m['firstLevelUp'] is not None]
    level5 = [m['level5'] for m in matches if m['level5'] is not None]
    deaths = [m['death'] for m in matches if m['death']]
    by_cause = {c: sum(1 for d in deaths if d['cause'] == c) for c in CAUSES}
    by_level = {}
    for d in deaths:
        row = by_level.setdefault(str(d['level']), {c: 0 for c in CAUSES})
        row[d['cause']] += 1
    ages = [d['killerAge'] for d in deaths if d['killerAge'] is not None and d['cause'] != 'trap']
    early = sum(1 for m in matches if m['ended'] and m['timeAlive'] < EARLY_END)
    return {
        'matches': n,
        'stillAlive': sum(1 for m in matches if not m['ended']),
        'timeAlive': {'median': quantile(alive, 0.5), 'q1': quantile(alive, 0.25),
                      'q3': quantile(alive, 0.75), 'min': min(alive, default=None),
                      'max': max(alive, default=None)},
        'endedWithin10s': early,
        'endedWithin10sShare': share(early, n),
        'firstLevelUp': {'median': quantile(firsts, 0.5), 'q3': quantile(firsts, 0.75),
                         'max': max(firsts, default=None),
                         'within10sShare': share(
                             sum(1 for t in firsts if t <= FIRST_LEVEL_AIM), n)},
        'level5': {'median': quantile(level5, 0.5), 'reachedShare': share(len(level5), n)},
        'topLevelMedian': quantile([m['topLevel'] for m in matches], 0.5),
        'killsMedian': quantile([m['kills'] for m in matches], 0.5),
        'deaths': len(deaths),
        'deathsByCause': by_cause,
        'trapShare': share(by_cause['trap'], len(deaths)),
        'deathsByLevel': dict(sorted(by_level.items(), key=lambda kv: int(kv[0]))),
        'killerAgeMedian': quantile(ages, 0.5),
        'youngKillerShare': share(sum(1 for a in ages if a < YOUNG_KILLER), len(deaths)),
    }


def aims(figures):
    """Each aim with its value and whether it is met."""
    out = []
    everyone = [f for f in figures.values()]
    total = sum(f['matches'] for f in everyone)
    early = sum(f['endedWithin10s'] for f in everyone)
    for bot, f in figures.items():
        if bot in MEDIAN_AIM:
            value = f['timeAlive']['median']
            out.append({'bot': bot, 'aim': 'median time alive at least %g s' % MEDIAN_AIM[bot],
                        'value': fmt_s(value),
                        'met': value is not None and value >= MEDIAN_AIM[bot]})
        out.append({'bot': bot, 'aim': 'under 5 % of matches over within 10 s',
                    'value': fmt_pct(f['endedWithin10sShare']),
                    'met': f['endedWithin10sShare'] < EARLY_END_SHARE})
        out.append({'bot': bot, 'aim': 'first level-up within 10 s (in 95 % of matches)',
                    'value': '%s of matches, median %s' % (
                        fmt_pct(f['firstLevelUp']['within10sShare']),
                        fmt_s(f['firstLevelUp']['median'])),
                    'met': f['firstLevelUp']['within10sShare'] >= FIRST_LEVEL_SHARE})
        out.append({'bot': bot, 'aim': 'under a quarter of deaths by trap',
                    'value': '%d of %d (%s)' % (f['deathsByCause']['trap'], f['deaths'],
                                                fmt_pct(f['trapShare'])),
                    'met': f['trapShare'] < TRAP_SHARE})
    if len(figures) > 1:
        out.append({'bot': 'all', 'aim': 'under 5 % of all matches over within 10 s',
                    'value': '%d of %d (%s)' % (early, total, fmt_pct(share(early, total))),
                    'met': share(early, total) < EARLY_END_SHARE})
    return out


def fmt_s(value):
    return '–' if value is None else '%.1f s' % value


def fmt_pct(value):
    return '%.1f %%' % (100.0 * value)


# ---------------------------------------------------------------------------------------------
# SVG plots, written directly.

def nice_step(span, ticks=6):
    raw = span / max(ticks, 1)
    if raw <= 0:
        return 1.0
    mag = 10 ** math.floor(math.log10(raw))
    for m in (1, 2, 2.5, 5, 10):
        if raw <= m * mag:
            return m * mag
    return 10 * mag


def fmt_tick(v):
    return ('%d' % round(v)) if abs(v - round(v)) < 1e-9 else ('%g' % v)


class Plot:
    """One chart: axes with ticks and labels, then lines, bands, bars and marks in data units."""

    W, H = 640, 320
    L, R, T, B = 56, 16, 58, 44

    def __init__(self, title, xlabel, ylabel, xmax, ymax, ystep=None, percent=False):
        self.title, self.xlabel, self.ylabel = title, xlabel, ylabel
        self.xmax, self.ymax = max(xmax, 1e-9), max(ymax, 1e-9)
        self.ystep = ystep
        self.percent = percent
        self.body = []
        self.legend = []

    def x(self, v):
        return self.L + (self.W - self.L - self.R) * v / self.xmax

    def y(self, v):
        return self.H - self.B - (self.H - self.T - self.B) * v / self.ymax

    def path(self, points):
        return ' '.join('%s%.1f,%.1f' % ('M' if i == 0 else 'L', self.x(a), self.y(b))
                        for i, (a, b) in enumerate(points))

    def line(self, points, colour, width=2.0, dash=None, label=None):
        if points:
            extra = ' stroke-dasharray="%s"' % dash if dash else ''
            self.body.append('<path d="%s" fill="none" stroke="%s" stroke-width="%g"%s/>'
                             % (self.path(points), colour, width, extra))
        if label:
            self.legend.append((label, colour))

    def band(self, lower, upper, colour, opacity=0.18):
        if lower and upper:
            d = self.path(lower + list(reversed(upper))) + ' Z'
            self.body.append('<path d="%s" fill="%s" fill-opacity="%g" stroke="none"/>'
                             % (d, colour, opacity))

    def rect(self, x0, x1, y0, y1, colour, tip=None):
        title = '<title>%s</title>' % html.escape(tip) if tip else ''
        self.body.append('<rect x="%.1f" y="%.1f" width="%.1f" height="%.1f" fill="%s">%s</rect>'
                         % (self.x(x0), self.y(y1), max(self.x(x1) - self.x(x0), 0),
                            max(self.y(y0) - self.y(y1), 0), colour, title))

    def vmark(self, xv, text, colour='#4a5568'):
        if 0 <= xv <= self.xmax:
            self.body.append(
                '<line x1="%.1f" x2="%.1f" y1="%d" y2="%d" stroke="%s" stroke-dasharray="4 3"/>'
                '<text x="%.1f" y="%d" font-size="11" fill="%s" text-anchor="middle">%s</text>'
                % (self.x(xv), self.x(xv), self.T, self.H - self.B, colour, self.x(xv),
                   self.T - 4, colour, html.escape(text)))

    def hmark(self, yv, text, colour='#4a5568'):
        if 0 <= yv <= self.ymax:
            self.body.append(
                '<line x1="%d" x2="%d" y1="%.1f" y2="%.1f" stroke="%s" stroke-dasharray="4 3"/>'
                '<text x="%d" y="%.1f" font-size="11" fill="%s" text-anchor="end">%s</text>'
                % (self.L, self.W - self.R, self.y(yv), self.y(yv), colour, self.W - self.R - 2,
                   self.y(yv) - 4, colour, html.escape(text)))

    def svg(self, xticks=None):
        out = ['<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 %d %d" role="img" '
               'aria-label="%s" font-family="sans-serif">' % (self.W, self.H,
                                                             html.escape(self.title))]
        out.append('<text x="%d" y="16" font-size="14" font-weight="bold" fill="#1a202c">%s'
                   '</text>' % (self.L, html.escape(self.title)))
        step = self.ystep or nice_step(self.ymax, 5)
        v = 0.0
        while v <= self.ymax + 1e-9:
            label = ('%d %%' % round(100 * v)) if self.percent else fmt_tick(v)
            out.append('<line x1="%d" x2="%d" y1="%.1f" y2="%.1f" stroke="#e2e8f0"/>'
                       '<text x="%d" y="%.1f" font-size="11" fill="#4a5568" text-anchor="end">'
                       '%s</text>' % (self.L, self.W - self.R, self.y(v), self.y(v), self.L - 6,
                                      self.y(v) + 4, label))
            v += step
        if xticks is None:
            xs = nice_step(self.xmax, 8)
            xticks = []
            v = 0.0
            while v <= self.xmax + 1e-9:
                xticks.append((v, fmt_tick(v)))
                v += xs
        for v, label in xticks:
            out.append('<text x="%.1f" y="%d" font-size="11" fill="#4a5568" text-anchor="middle">'
                       '%s</text>' % (self.x(v), self.H - self.B + 16, html.escape(label)))
        out.append('<line x1="%d" x2="%d" y1="%d" y2="%d" stroke="#4a5568"/>'
                   % (self.L, self.W - self.R, self.H - self.B, self.H - self.B))
        out.append('<line x1="%d" x2="%d" y1="%d" y2="%d" stroke="#4a5568"/>'
                   % (self.L, self.L, self.T, self.H - self.B))
        out.append('<text x="%.1f" y="%d" font-size="12" fill="#2d3748" text-anchor="middle">%s'
                   '</text>' % ((self.L + self.W - self.R) / 2, self.H - 8,
                                html.escape(self.xlabel)))
        out.append('<text transform="translate(14 %.1f) rotate(-90)" font-size="12" '
                   'fill="#2d3748" text-anchor="middle">%s</text>'
                   % ((self.T + self.H - self.B) / 2, html.escape(self.ylabel)))
        out.extend(self.body)
        lx = self.L
        for label, colour in self.legend:
            out.append('<rect x="%d" y="24" width="12" height="12" fill="%s"/>'
                       '<text x="%d" y="34" font-size="12" fill="#1a202c">%s</text>'
                       % (lx, colour, lx + 16, html.escape(label)))
            lx += 16 + 7 * len(label) + 18
        out.append('</svg>')
        return '\n'.join(out)


def survival_plot(by_bot, xmax):
    p = Plot('Still alive after t seconds', 'seconds into the match',
             'matches still running', xmax, 1.0, ystep=0.25, percent=True)
    p.vmark(EARLY_END, '10 s')
    for bot, matches in by_bot.items():
        n = len(matches)
        times = sorted(m['timeAlive'] for m in matches if m['ended'])
        pts = [(0.0, 1.0)]
        gone = 0
        for t in times:
            pts.append((min(t, xmax), 1.0 - gone / n))
            gone += 1
            pts.append((min(t, xmax), 1.0 - gone / n))
        pts.append((xmax, 1.0 - gone / n))
        p.line(pts, BOT_COLOUR[bot], label='%s bot (%s)' % (bot, BOT_ROLE.get(bot, bot)))
        if bot in MEDIAN_AIM:
            p.vmark(MEDIAN_AIM[bot], 'aim %g s' % MEDIAN_AIM[bot], BOT_COLOUR[bot])
    p.hmark(0.5, 'half the matches')
    return p.svg()


def histogram_plot(by_bot, xmax):
    width = nice_step(xmax, 24)
    bins = max(1, int(math.ceil(xmax / width)))
    counts = {bot: [0] * bins for bot in by_bot}
    for bot, matches in by_bot.items():
        for m in matches:
            counts[bot][min(int(m['timeAlive'] // width), bins - 1)] += 1
    top = max([1] + [c for row in counts.values() for c in row])
    p = Plot('How long matches last (bins of %g s)' % width, 'time alive, seconds',
             'matches', bins * width, top * 1.1)
    k = len(by_bot)
    for i, (bot, row) in enumerate(counts.items()):
        for b, c in enumerate(row):
            x0 = b * width + width * (0.1 + 0.8 * i / k)
            p.rect(x0, x0 + width * 0.8 / k, 0, c, BOT_COLOUR[bot],
                   '%s: %d matches %g-%g s' % (bot, c, b * width, (b + 1) * width))
        p.legend.append(('%s bot' % bot, BOT_COLOUR[bot]))
    p.vmark(EARLY_END, '10 s')
    return p.svg()


def level_plot(bot, matches, xmax, top_level):
    p = Plot('Level over time, %s bot' % bot, 'seconds into the match', 'player level', xmax,
             top_level + 0.5, ystep=max(1, nice_step(top_level, 6)))
    step = max(xmax / 120.0, 0.5)
    mid, lo, hi = [], [], []
    t = 0.0
    while t <= xmax + 1e-9:
        now = [level_at(m['levels'], t) for m in matches if m['timeAlive'] >= t]
        if len(now) >= max(3, len(matches) // 20):
            mid.append((t, quantile(now, 0.5)))
            lo.append((t, quantile(now, 0.25)))
            hi.append((t, quantile(now, 0.75)))
        t += step
    p.band(lo, hi, BOT_COLOUR[bot])
    p.line(mid, BOT_COLOUR[bot], label='median level')
    p.legend.append(('middle half', '#cbd5e0'))
    p.vmark(FIRST_LEVEL_AIM, '10 s')
    return p.svg()


def deaths_plot(bot, figures, top_level):
    # One bar a level while the levels are few, one bar a band of levels past that.
    width = 1 if top_level <= 30 else int(nice_step(top_level, 24))
    bars = {}
    for level_text, row in figures['deathsByLevel'].items():
        band = (int(level_text) - 1) // width
        bar = bars.setdefault(band, {c: 0 for c in CAUSES})
        for cause in CAUSES:
            bar[cause] += row[cause]
    top = max([1] + [sum(r.values()) for r in bars.values()])
    bands = (top_level - 1) // width + 1
    p = Plot('How the %s bot died, by its level at death' % bot,
             'player level at death' + ('' if width == 1 else ' (bands of %d levels)' % width),
             'deaths', bands, top * 1.15)
    for band, row in bars.items():
        y = 0
        first, last = band * width + 1, (band + 1) * width
        name = 'level %d' % first if width == 1 else 'levels %d-%d' % (first, last)
        for cause in CAUSES:
            if row[cause]:
                p.rect(band + 0.15, band + 0.85, y, y + row[cause], CAUSE_COLOUR[cause],
                       '%s: %d by %s' % (name, row[cause], cause))
                y += row[cause]
    for cause in CAUSES:
        p.legend.append(('%s (%d)' % (cause, figures['deathsByCause'][cause]),
                         CAUSE_COLOUR[cause]))
    every = max(1, int(nice_step(bands, 12)))
    return p.svg(xticks=[(b + 0.5, str(b * width + 1)) for b in range(bands)
                         if b == 0 or b % every == 0])


# ---------------------------------------------------------------------------------------------
# The page.

CSS = """
body{font-family:sans-serif;color:#1a202c;background:#f7fafc;margin:0;padding:24px;}
main{max-width:1320px;margin:0 auto;}
h1{font-size:24px;margin:0 0 4px;} h2{font-size:18px;margin:28px 0 8px;}
p.run{color:#4a5568;margin:0 0 16px;}
table{border-collapse:collapse;background:#fff;margin:8px 0;font-size:14px;}
td,th{border:1px solid #e2e8f0;padding:5px 10px;text-align:left;}
th{background:#edf2f7;} td.num{text-align:right;font-variant-numeric:tabular-nums;}
.met{color:#276749;font-weight:bold;} .missed{color:#c53030;font-weight:bold;}
.plots{display:flex;flex-wrap:wrap;gap:16px;}
.plots figure{margin:0;background:#fff;border:1px solid #e2e8f0;padding:8px;flex:1 1 600px;
max-width:660px;} figure svg{width:100%;height:auto;display:block;}
figcaption{font-size:13px;color:#4a5568;margin-top:4px;}
"""


def figures_table(figures):
    bots = list(figures)
    rows = [
        ('matches', lambda f: '%d' % f['matches']),
        ('time alive: median (quartiles)', lambda f: '%s (%s – %s)' % (
            fmt_s(f['timeAlive']['median']), fmt_s(f['timeAlive']['q1']),
            fmt_s(f['timeAlive']['q3']))),
        ('time alive: shortest, longest', lambda f: '%s, %s' % (
            fmt_s(f['timeAlive']['min']), fmt_s(f['timeAlive']['max']))),
        ('still alive when the run stopped', lambda f: '%d' % f['stillAlive']),
        ('over within 10 s', lambda f: '%d (%s)' % (f['endedWithin10s'],
                                                   fmt_pct(f['endedWithin10sShare']))),
        ('first level-up: median, slowest', lambda f: '%s, %s' % (
            fmt_s(f['firstLevelUp']['median']), fmt_s(f['firstLevelUp']['max']))),
        ('level 5: median time, share reaching it', lambda f: '%s, %s' % (
            fmt_s(f['level5']['median']), fmt_pct(f['level5']['reachedShare']))),
        ('top level: median', lambda f: fmt_tick(f['topLevelMedian'] or 0)),
        ('kills: median', lambda f: fmt_tick(f['killsMedian'] or 0)),
        ('deaths by a bigger car', lambda f: '%d' % f['deathsByCause']['bigger car']),
        ('deaths by a car of its level', lambda f: '%d' % f['deathsByCause']['equal car']),
        ('deaths by trap', lambda f: '%d (%s)' % (f['deathsByCause']['trap'],
                                                  fmt_pct(f['trapShare']))),
        ('killer made less than 3 s before the kill', lambda f: fmt_pct(f['youngKillerShare'])),
    ]
    out = ['<table><tr><th></th>%s</tr>' % ''.join(
        '<th>%s bot</th>' % html.escape(b) for b in bots)]
    for name, cell in rows:
        out.append('<tr><td>%s</td>%s</tr>' % (html.escape(name), ''.join(
            '<td class="num">%s</td>' % html.escape(cell(figures[b])) for b in bots)))
    out.append('</table>')
    return '\n'.join(out)


def aims_table(aim_rows):
    out = ['<table><tr><th>bot</th><th>aim</th><th>now</th><th></th></tr>']
    for a in aim_rows:
        cls, word = ('met', 'met') if a['met'] else ('missed', 'missed')
        out.append('<tr><td>%s</td><td>%s</td><td class="num">%s</td><td class="%s">%s</td></tr>'
                   % (html.escape(a['bot']), html.escape(a['aim']), html.escape(a['value']), cls,
                      word))
    out.append('</table>')
    return '\n'.join(out)


def render(by_bot, figures, aim_rows, run):
    # Every match and every aim on the time axis, which ends on a round number.
    longest = max([m['timeAlive'] for ms in by_bot.values() for m in ms] +
                  [MEDIAN_AIM[b] * 1.1 for b in by_bot if b in MEDIAN_AIM] + [20.0])
    xmax = nice_step(longest, 8) * math.ceil(longest / nice_step(longest, 8))
    top_level = max([1] + [m['topLevel'] for ms in by_bot.values() for m in ms])
    parts = ['<!DOCTYPE html><html lang="en"><head><meta charset="utf-8">',
             '<meta name="viewport" content="width=device-width, initial-scale=1">',
             '<title>Balance report</title><style>%s</style></head><body><main>' % CSS,
             '<h1>Balance report</h1>',
             '<p class="run">%s</p>' % html.escape(run_line(run)),
             changes_table(run.get('changes', [])),
             '<h2>Aims</h2>', aims_table(aim_rows),
             '<h2>Time alive</h2><div class="plots">',
             '<figure>%s<figcaption>Each line falls when a match ends. Where it crosses half the '
             'matches is the median time alive.</figcaption></figure>'
             % survival_plot(by_bot, xmax),
             '<figure>%s<figcaption>Matches by how long the player lived; the tallest bars '
             'at the left are the matches lost at once.</figcaption></figure>'
             % histogram_plot(by_bot, xmax),
             '</div>', '<h2>Level over time</h2><div class="plots">']
    for bot, matches in by_bot.items():
        parts.append('<figure>%s<figcaption>Among the matches still running at each moment: '
                     'the median level and the middle half.</figcaption></figure>'
                     % level_plot(bot, matches, xmax, top_level))
    parts.append('</div><h2>Deaths by cause and level</h2><div class="plots">')
    for bot in by_bot:
        parts.append('<figure>%s<figcaption>A bigger car, a car of the same level (both '
                     'explode), or another car\'s trap.</figcaption></figure>'
                     % deaths_plot(bot, figures[bot], top_level))
    parts.append('</div><h2>Figures</h2>')
    parts.append(figures_table(figures))
    parts.append('</main></body></html>\n')
    return '\n'.join(parts)


def changes_table(changes):
    if not changes:
        return ''
    out = ['<table><tr><th>setting changed from the shipped file</th><th>shipped</th>'
           '<th>here</th></tr>']
    for field, base, mine in changes:
        out.append('<tr><td>%s</td><td class="num">%s</td><td class="num">%s</td></tr>'
                   % tuple(html.escape(x) for x in (field, base, mine)))
    out.append('</table>')
    return '\n'.join(out)


def run_line(run):
    bits = []
    if run.get('settings'):
        bits.append('settings %s (sha256 %s)' % (run['settings'], run.get('settingsHash', '?')))
    if run.get('seeds'):
        bits.append('seeds %d to %d' % (run['firstSeed'], run['firstSeed'] + run['seeds'] - 1))
    if run.get('cap'):
        bits.append('a match is stopped after %g s' % run['cap'])
    if run.get('fromLogs'):
        bits.append('from the logs in %s' % run['fromLogs'])
    return '; '.join(bits) or 'no run information'


def write_report(by_bot, run, out_dir):
    figures = {bot: bot_figures(ms) for bot, ms in by_bot.items()}
    aim_rows = aims(figures)
    os.makedirs(out_dir, exist_ok=True)
    with open(os.path.join(out_dir, 'figures.json'), 'w', encoding='utf-8') as f:
        json.dump({'run': run, 'bots': figures, 'aims': aim_rows}, f, indent=2)
        f.write('\n')
    with open(os.path.join(out_dir, 'report.html'), 'w', encoding='utf-8') as f:
        f.write(render(by_bot, figures, aim_rows, run))
    return figures, aim_rows


# ---------------------------------------------------------------------------------------------
# Running the matches.

def run_match(sim, settings, bot, seed, cap, log_path):
    cmd = [sim, '--seed', str(seed), '--fire', 'StartGame@1', '--bot', bot, '--matches', '1',
           '--seconds', '%g' % (cap + 1.0)]
    cmd += ['--settings', settings]
    kept = []
    with subprocess.Popen(cmd, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                          text=True) as proc:
        for line in proc.stdout:
            if line.startswith(KEPT):
                kept.append(line)
        err = proc.stderr.read()
        code = proc.wait()
    if code != 0:
        raise RuntimeError('%s exited with %d: %s' % (' '.join(cmd), code, err.strip()[:500]))
    os.makedirs(os.path.dirname(log_path), exist_ok=True)
    with open(log_path, 'w', encoding='utf-8') as f:
        f.writelines(kept)
    return summarize([json.loads(line) for line in kept], bot, seed, cap)


def log_name(seed):
    return 'seed-%05d.jsonl' % seed


def run_all(args, bots):
    logs = os.path.join(args.out, 'logs')
    jobs = [(bot, seed) for bot in bots for seed in range(args.first_seed,
                                                         args.first_seed + args.seeds)]
    by_bot = {bot: [] for bot in bots}
    done = 0
    with concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as pool:
        futures = [pool.submit(run_match, args.sim, args.settings, bot, seed, args.cap,
                               os.path.join(logs, bot, log_name(seed))) for bot, seed in jobs]
        for future in concurrent.futures.as_completed(futures):
            try:
                m = future.result()
            except (OSError, RuntimeError) as e:
                for f in futures:
                    f.cancel()
                raise SystemExit('[balance] error: %s' % e)
            by_bot[m['bot']].append(m)
            done += 1
            if done % max(1, len(jobs) // 10) == 0 or done == len(jobs):
                print('[balance] %d of %d matches' % (done, len(jobs)), file=sys.stderr)
    for ms in by_bot.values():
        ms.sort(key=lambda m: m['seed'])
    return by_bot


def from_logs(folder, cap):
    by_bot = {}
    for bot in sorted(os.listdir(folder)):
        path = os.path.join(folder, bot)
        if not os.path.isdir(path):
            continue
        matches = []
        for name in sorted(os.listdir(path)):
            if name.startswith('seed-') and name.endswith('.jsonl'):
                seed = int(name[len('seed-'):-len('.jsonl')])
                matches.append(summarize(read_log(os.path.join(path, name)), bot, seed, cap))
        if matches:
            by_bot[bot] = matches
    order = {b: i for i, b in enumerate(BOTS)}
    return dict(sorted(by_bot.items(), key=lambda kv: (order.get(kv[0], len(order)), kv[0])))


def flatten(value, prefix=''):
    """Every leaf of a JSON document by its path (settings.aiCountToSpawn, levels[0].expRequirement)."""
    if isinstance(value, dict):
        out = {}
        for k, v in value.items():
            out.update(flatten(v, '%s.%s' % (prefix, k) if prefix else k))
        return out
    if isinstance(value, list) and any(isinstance(v, (dict, list)) for v in value):
        out = {}
        for i, v in enumerate(value):
            out.update(flatten(v, '%s[%d]' % (prefix, i)))
        return out
    return {prefix: value}


def settings_changes(path, shipped=None):
    """The values of a settings file that differ from the shipped file: (field, shipped, here)."""
    shipped = shipped or SHIPPED
    try:
        with open(path, encoding='utf-8') as f:
            mine = flatten(json.load(f))
        with open(shipped, encoding='utf-8') as f:
            base = flatten(json.load(f))
    except (OSError, ValueError):
        return []
    missing = '(default)'
    return [(k, json.dumps(base[k]) if k in base else missing,
             json.dumps(mine[k]) if k in mine else missing)
            for k in sorted(set(mine) | set(base)) if mine.get(k, missing) != base.get(k, missing)]


def file_hash(path):
    h = hashlib.sha256()
    with open(path, 'rb') as f:
        h.update(f.read())
    return h.hexdigest()[:12]


def main(argv):
    ap = argparse.ArgumentParser(description=__doc__.split('\n\n')[0])
    ap.add_argument('--sim', help='the headless runner to run')
    ap.add_argument('--seeds', type=int, default=200, help='matches per bot (default 200)')
    ap.add_argument('--first-seed', type=int, default=1)
    ap.add_argument('--bot', default=','.join(BOTS),
                    help='bots to measure, comma-separated (default hunter,gears)')
    ap.add_argument('--settings', default=SHIPPED,
                    help='settings file (default: the shipped assets/settings.json)')
    ap.add_argument('--out', default='build/balance', help='report folder')
    ap.add_argument('--jobs', type=int, default=os.cpu_count() or 2,
                    help='matches run at once (default: every core)')
    ap.add_argument('--cap', type=float, default=600.0,
                    help='game seconds after which a match still running is stopped')
    ap.add_argument('--from-logs', help='make the report from the logs in this folder')
    args = ap.parse_args(argv)
    if args.seeds < 1 or args.jobs < 1 or args.cap <= 0:
        ap.error('--seeds, --jobs and --cap must be above 0')
    if args.from_logs:
        by_bot = from_logs(args.from_logs, args.cap)
        if not by_bot:
            ap.error('no logs under %s' % args.from_logs)
        run = {'fromLogs': args.from_logs, 'cap': args.cap}
    else:
        bots = [b for b in args.bot.split(',') if b]
        bad = [b for b in bots if b not in BOTS]
        if bad or not bots:
            ap.error('--bot: expected some of %s, got %s' % (','.join(BOTS), args.bot))
        if not args.sim:
            ap.error('--sim is needed to run matches')
        if not os.path.isfile(args.settings):
            ap.error('--settings: no file %s' % args.settings)
        by_bot = run_all(args, bots)
        run = {'settings': os.path.relpath(args.settings), 'settingsHash':
               file_hash(args.settings), 'seeds': args.seeds, 'firstSeed': args.first_seed,
               'cap': args.cap, 'bots': bots, 'changes': settings_changes(args.settings)}
    figures, aim_rows = write_report(by_bot, run, args.out)
    for bot, f in figures.items():
        t = f['timeAlive']
        print('%-7s median %s (quartiles %s, %s); over within 10 s %s; first level-up median %s; '
              'level 5 median %s; trap deaths %d of %d' % (
                  bot, fmt_s(t['median']), fmt_s(t['q1']), fmt_s(t['q3']),
                  fmt_pct(f['endedWithin10sShare']), fmt_s(f['firstLevelUp']['median']),
                  fmt_s(f['level5']['median']), f['deathsByCause']['trap'], f['deaths']))
    for a in aim_rows:
        print('  [%s] %s %s: %s' % ('met' if a['met'] else 'missed', a['bot'], a['aim'],
                                    a['value']))
    print('report: %s' % os.path.join(args.out, 'report.html'))
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
