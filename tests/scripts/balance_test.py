#!/usr/bin/env python3
"""balance.py on a handful of made-up match logs: the figures of each match and of the set, the
aims judged from them, a page that stands alone with well-formed plots, and the runs of a
stand-in runner in parallel (its options, its kept events, its failures)."""

import json
import os
import re
import shutil
import stat
import subprocess
import sys
import tempfile
import textwrap
import unittest
import xml.etree.ElementTree as ET

HERE = os.path.dirname(os.path.abspath(__file__))
TOOL = os.path.join(HERE, '..', '..', 'scripts', 'balance.py')
sys.path.insert(0, os.path.dirname(TOOL))
import balance  # noqa: E402


def start(t=1.0):
    return {'type': 'transition', 'time': t, 'source': 'MainMenu', 'destination': 'Ingame',
            'trigger': 'StartGame'}


def spawn(t, car, level=1, kind='spawn'):
    return {'type': kind, 'time': t, 'car': car, 'level': level, 'x': 0, 'z': 0}


def level(t, value, car='PlayerCar'):
    return {'type': 'level', 'time': t, 'car': car, 'level': value}


def death(t, victim, victim_level, killer, killer_level, cause='car'):
    return {'type': 'death', 'time': t, 'victim': victim, 'victimLevel': victim_level,
            'killer': killer, 'killerLevel': killer_level, 'cause': cause}


def match(t, alive, top=1, kills=0):
    return {'type': 'match', 'time': t, 'timeAlive': alive, 'topLevel': top, 'kills': kills}


# Made-up matches: (bot, seed, events). Times are game seconds; every match starts at 1 s.
MATCHES = [
    # Grows, kills one car, then meets a bigger car made 3 s before.
    ('hunter', 1, [start(), spawn(1.4, 'ComputerCar#7'), level(2.0, 2), level(5.0, 3),
                   death(6.0, 'ComputerCar#7', 1, 'PlayerCar', 3), level(9.0, 5),
                   spawn(38.0, 'ComputerCar#9', 7, 'replacement'),
                   death(41.0, 'PlayerCar', 5, 'ComputerCar#9', 7), match(42.5, 40.0, 5, 1)]),
    # Over at once, on a trap, after one level-up.
    ('hunter', 2, [start(), spawn(1.4, 'ComputerCar#3', 2), level(3.0, 2),
                   death(6.0, 'PlayerCar', 2, 'ComputerCar#3', 2, 'trap'), match(7.5, 5.0, 2)]),
    # Still alive when the run stopped: no death, no summary.
    ('hunter', 3, [start(), level(4.0, 2), level(61.0, 6), spawn(500.0, 'ComputerCar#4'),
                   level(600.0, 9)]),
    # Never levels up; both cars go at the same level; a computer car's death is no match end.
    ('gears', 1, [start(), spawn(1.4, 'ComputerCar#5'),
                  death(2.0, 'ComputerCar#6', 1, 'ComputerCar#5', 1),
                  death(5.0, 'PlayerCar', 1, 'ComputerCar#5', 1), match(6.5, 4.0)]),
    ('gears', 2, [start(), level(13.0, 2), spawn(20.0, 'ComputerCar#2', 4),
                  death(71.0, 'PlayerCar', 3, 'ComputerCar#2', 4), match(72.5, 70.0, 3)]),
]


def write_logs(folder):
    for bot, seed, events in MATCHES:
        path = os.path.join(folder, bot, balance.log_name(seed))
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, 'w') as f:
            for e in events:
                f.write(json.dumps(e) + '\n')


class OneMatch(unittest.TestCase):
    def test_each_match_reads_as_the_player_lived_it(self):
        cases = {
            # (bot, seed): (time alive, ended, first level-up, level 5, death cause, level,
            #               killer age)
            ('hunter', 1): (40.0, True, 1.0, 8.0, 'bigger car', 5, 3.0),
            ('hunter', 2): (5.0, True, 2.0, None, 'trap', 2, 4.6),
            ('hunter', 3): (599.0, False, 3.0, 60.0, None, None, None),
            ('gears', 1): (4.0, True, None, None, 'equal car', 1, 3.6),
            ('gears', 2): (70.0, True, 12.0, None, 'bigger car', 3, 51.0),
        }
        for bot, seed, events in MATCHES:
            with self.subTest(bot=bot, seed=seed):
                m = balance.summarize(events, bot, seed, cap=600.0)
                alive, ended, first, lv5, cause, lvl, age = cases[(bot, seed)]
                self.assertAlmostEqual(m['timeAlive'], alive, places=3)
                self.assertEqual(m['ended'], ended)
                self.assertEqual(m['firstLevelUp'], first)
                self.assertEqual(m['level5'], lv5)
                if cause is None:
                    self.assertIsNone(m['death'])
                else:
                    self.assertEqual(m['death']['cause'], cause)
                    self.assertEqual(m['death']['level'], lvl)
                    self.assertAlmostEqual(m['death']['killerAge'], age, places=3)

    def test_a_stopped_match_counts_no_longer_than_the_cap(self):
        events = [start(), level(900.0, 3)]
        self.assertEqual(balance.summarize(events, 'hunter', 1, cap=300.0)['timeAlive'], 300.0)

    def test_level_at_follows_the_steps(self):
        levels = [(1.0, 2), (4.0, 3), (9.5, 5)]
        for t, want in ((0.0, 1), (0.99, 1), (1.0, 2), (5.0, 3), (9.5, 5), (100.0, 5)):
            with self.subTest(t=t):
                self.assertEqual(balance.level_at(levels, t), want)

    def test_quantiles_interpolate_between_order_statistics(self):
        for values, q, want in (([5, 40, 599], 0.5, 40), ([5, 40, 599], 0.25, 22.5),
                                ([3], 0.75, 3), ([], 0.5, None), ([4, 1, 3, 2], 0.5, 2.5)):
            with self.subTest(values=values, q=q):
                self.assertEqual(balance.quantile(values, q), want)


class SettingsChanges(unittest.TestCase):
    def test_only_the_values_that_differ_are_listed(self):
        folder = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, folder)
        shipped = {'settings': {'aiCountToSpawn': 12, 'flags': ['A', 'B'], 'gone': 1},
                   'levels': [{'expRequirement': 3}, {'expRequirement': 6}]}
        mine = {'settings': {'aiCountToSpawn': 8, 'flags': ['A', 'B'], 'spawnShieldTime': 5},
                'levels': [{'expRequirement': 3}, {'expRequirement': 9}]}
        paths = []
        for name, doc in (('shipped.json', shipped), ('mine.json', mine)):
            paths.append(os.path.join(folder, name))
            with open(paths[-1], 'w') as f:
                json.dump(doc, f)
        self.assertEqual(balance.settings_changes(paths[1], paths[0]), [
            ('levels[1].expRequirement', '6', '9'),
            ('settings.aiCountToSpawn', '12', '8'),
            ('settings.gone', '1', '(default)'),
            ('settings.spawnShieldTime', '(default)', '5'),
        ])
        self.assertEqual(balance.settings_changes(paths[0], paths[0]), [])


class Report(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp()
        self.logs = os.path.join(self.dir, 'logs')
        write_logs(self.logs)
        self.out = os.path.join(self.dir, 'out')

    def tearDown(self):
        shutil.rmtree(self.dir)

    def make(self):
        subprocess.run([sys.executable, TOOL, '--from-logs', self.logs, '--out', self.out],
                       check=True, stdout=subprocess.DEVNULL)
        with open(os.path.join(self.out, 'figures.json')) as f:
            figures = json.load(f)
        with open(os.path.join(self.out, 'report.html')) as f:
            page = f.read()
        return figures, page

    def test_figures_of_the_set(self):
        figures, _ = self.make()
        self.assertEqual(list(figures['bots']), ['hunter', 'gears'])
        hunter, gears = figures['bots']['hunter'], figures['bots']['gears']
        self.assertEqual(hunter['matches'], 3)
        self.assertEqual(hunter['stillAlive'], 1)
        self.assertEqual(hunter['timeAlive']['median'], 40.0)
        self.assertEqual(hunter['endedWithin10s'], 1)
        self.assertEqual(hunter['deaths'], 2)
        self.assertEqual(hunter['deathsByCause'], {'bigger car': 1, 'equal car': 0, 'trap': 1})
        self.assertEqual(hunter['trapShare'], 0.5)
        self.assertEqual(hunter['deathsByLevel'],
                         {'2': {'bigger car': 0, 'equal car': 0, 'trap': 1},
                          '5': {'bigger car': 1, 'equal car': 0, 'trap': 0}})
        self.assertEqual(hunter['firstLevelUp']['median'], 2.0)
        self.assertEqual(hunter['level5']['median'], 34.0)
        # A trap's owner is no car that came out of nowhere: only the car death counts, and it
        # came from a car 3 s old, not younger than 3 s.
        self.assertEqual(hunter['youngKillerShare'], 0.0)
        self.assertEqual(gears['timeAlive']['median'], 37.0)
        self.assertEqual(gears['firstLevelUp']['within10sShare'], 0.0)
        self.assertEqual(gears['deathsByCause'], {'bigger car': 1, 'equal car': 1, 'trap': 0})

    def test_aims_are_judged_from_the_figures(self):
        figures, _ = self.make()
        judged = {(a['bot'], a['aim']): a['met'] for a in figures['aims']}
        cases = [
            ('hunter', 'median time alive at least 150 s', False),
            ('gears', 'median time alive at least 60 s', False),
            ('hunter', 'under 5 % of matches over within 10 s', False),
            ('hunter', 'first level-up within 10 s (in 95 % of matches)', True),
            ('gears', 'first level-up within 10 s (in 95 % of matches)', False),
            ('hunter', 'under a quarter of deaths by trap', False),
            ('gears', 'under a quarter of deaths by trap', True),
            ('all', 'under 5 % of all matches over within 10 s', False),
        ]
        for bot, aim, met in cases:
            with self.subTest(bot=bot, aim=aim):
                self.assertEqual(judged[(bot, aim)], met)

    def test_the_page_stands_alone_and_its_plots_are_well_formed(self):
        _, page = self.make()
        # Nothing fetched: no scripts, style sheets, pictures or fonts from elsewhere.
        self.assertIsNone(re.search(r'<(script|link|img|iframe)\b', page))
        self.assertIsNone(re.search(r'url\(', page))
        refs = re.findall(r'(?:src|href)\s*=\s*"([^"]*)"', page)
        self.assertEqual(refs, [])
        plots = re.findall(r'<svg\b.*?</svg>', page, flags=re.S)
        # The time alive, the level over time and the deaths of each bot.
        titles = []
        for svg in plots:
            root = ET.fromstring(svg)
            titles.append(root.get('aria-label'))
        for want in ('Still alive after t seconds', 'Level over time, hunter bot',
                     'Level over time, gears bot', 'How the hunter bot died, by its level at '
                     'death', 'How the gears bot died, by its level at death'):
            self.assertIn(want, titles)
        for word in ('median time alive at least 150 s', 'missed', 'met'):
            self.assertIn(word, page)

    def test_an_empty_folder_is_refused(self):
        empty = os.path.join(self.dir, 'empty')
        os.makedirs(empty)
        run = subprocess.run([sys.executable, TOOL, '--from-logs', empty, '--out', self.out],
                             capture_output=True, text=True)
        self.assertEqual(run.returncode, 2)
        self.assertIn('no logs', run.stderr)


# A stand-in for the headless runner: answers with the made-up match of its bot and seed, plus
# lines the report does not need, and records its options; seed 99 fails.
FAKE_SIM = textwrap.dedent('''\
    #!%s
    import json, os, sys
    args = sys.argv[1:]
    opt = {args[i]: args[i + 1] for i in range(0, len(args), 2)}
    if opt['--seed'] == '99':
        sys.stderr.write('bad seed\\n')
        sys.exit(2)
    with open(os.path.join(%r, 'calls', opt['--bot'] + '-' + opt['--seed']), 'w') as f:
        json.dump(opt, f)
    matches = json.loads(%r)
    print(json.dumps({'type': 'run', 'seed': int(opt['--seed'])}))
    for bot, seed, events in matches:
        if bot == opt['--bot'] and seed == int(opt['--seed']):
            for e in events:
                print(json.dumps(e, separators=(',', ':')))
                print(json.dumps({'type': 'gearPickup', 'time': e['time'], 'car': 'PlayerCar'},
                                 separators=(',', ':')))
    ''')


class Runs(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp()
        os.makedirs(os.path.join(self.dir, 'calls'))
        self.sim = os.path.join(self.dir, 'sim')
        with open(self.sim, 'w') as f:
            f.write(FAKE_SIM % (sys.executable, self.dir, json.dumps(MATCHES)))
        os.chmod(self.sim, os.stat(self.sim).st_mode | stat.S_IXUSR)
        self.settings = os.path.join(self.dir, 'settings.json')
        with open(self.settings, 'w') as f:
            f.write('{}')
        self.out = os.path.join(self.dir, 'out')

    def tearDown(self):
        shutil.rmtree(self.dir)

    def run_tool(self, *extra):
        return subprocess.run([sys.executable, TOOL, '--sim', self.sim, '--out', self.out,
                               '--settings', self.settings, '--cap', '300', *extra],
                              capture_output=True, text=True)

    def test_every_seed_of_every_bot_runs_once_with_the_given_settings(self):
        run = self.run_tool('--seeds', '2', '--jobs', '3')
        self.assertEqual(run.returncode, 0, run.stderr)
        calls = sorted(os.listdir(os.path.join(self.dir, 'calls')))
        self.assertEqual(calls, ['gears-1', 'gears-2', 'hunter-1', 'hunter-2'])
        with open(os.path.join(self.dir, 'calls', 'hunter-2')) as f:
            opt = json.load(f)
        self.assertEqual(opt['--settings'], self.settings)
        self.assertEqual(opt['--fire'], 'StartGame@1')
        self.assertEqual(opt['--matches'], '1')
        self.assertEqual(float(opt['--seconds']), 301.0)
        # The kept log holds the events the figures read, not the rest.
        with open(os.path.join(self.out, 'logs', 'hunter', balance.log_name(1))) as f:
            kinds = [json.loads(line)['type'] for line in f]
        self.assertNotIn('gearPickup', kinds)
        self.assertIn('death', kinds)
        with open(os.path.join(self.out, 'figures.json')) as f:
            figures = json.load(f)
        self.assertEqual(figures['bots']['hunter']['timeAlive']['median'], 22.5)
        self.assertEqual(figures['run']['seeds'], 2)

    def test_one_bot_alone(self):
        run = self.run_tool('--seeds', '1', '--bot', 'gears')
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertEqual(os.listdir(os.path.join(self.dir, 'calls')), ['gears-1'])

    def test_refusals(self):
        cases = [
            (('--seeds', '0'), 'above 0'),
            (('--bot', 'racer'), '--bot'),
            (('--settings', os.path.join(self.dir, 'missing.json')), 'no file'),
            (('--first-seed', '99', '--seeds', '1'), 'bad seed'),
        ]
        for extra, words in cases:
            with self.subTest(extra=extra):
                run = self.run_tool(*extra)
                self.assertNotEqual(run.returncode, 0)
                self.assertIn(words, run.stderr)


if __name__ == '__main__':
    unittest.main()
