#!/usr/bin/env python3
"""Fails when game or engine code calls the C library's sin, cos, exp and the like.

Their last bit differs between the native and the browser build's C libraries, and one bit is
enough for the same match to drift apart: those calls go to the engine's own functions in
platform/core/math.h (docs/engine.md, "Deterministic math"). Shader sources (raw strings) and
comments are not C++ calls and are skipped.

    deterministic_math_calls.py <source folder>
"""
import pathlib
import re
import sys

NAMES = ('sin cos tan asin acos atan atan2 sinh cosh tanh asinh acosh atanh exp exp2 expm1 '
         'log log2 log10 log1p pow cbrt hypot erf erfc tgamma lgamma').split()
CALL = re.compile(r'(?<![\w.>])(?:std::|::)?(?:%s)[fl]?\s*\(' % '|'.join(NAMES))
RAW_STRING = re.compile(r'R"([^(\s]*)\((.*?)\)\1"', re.S)
COMMENT = re.compile(r'//[^\n]*|/\*.*?\*/', re.S)
ALLOWED = {'src/platform/core/math.cpp', 'src/platform/core/math.h'}
# A name after a type is a declaration (`EventLog log(out);`), not a call; after these words it
# is still a call.
TYPE_BEFORE = re.compile(r'(\w+)[\s&*]+$')
CALL_WORDS = {'return', 'else', 'case', 'throw', 'co_return', 'do'}


def calls(line):
    for match in CALL.finditer(line):
        before = TYPE_BEFORE.search(line[:match.start()])
        if before is None or before.group(1) in CALL_WORDS:
            yield match


def code_lines(text):
    # Blank out raw strings and comments, keeping line numbers.
    blank = lambda m: re.sub(r'[^\n]', ' ', m.group(0))
    return RAW_STRING.sub(blank, COMMENT.sub(blank, text)).split('\n')


def main(root):
    root = pathlib.Path(root)
    found = []
    for folder in ('src', 'apps/sim'):
        for path in sorted((root / folder).rglob('*')):
            name = path.relative_to(root).as_posix()
            if path.suffix not in ('.cpp', '.h') or name in ALLOWED:
                continue
            text = path.read_text(encoding='utf-8')
            original = text.split('\n')
            for number, line in enumerate(code_lines(text), 1):
                if any(calls(line)):
                    found.append(f'  {name}:{number}: {original[number - 1].strip()}')
    if found:
        print('C library maths in game or engine code; call arena::Sin, Cos, Tan, Asin, Acos, '
              'Atan, Atan2, Exp, Exp2, Log, Log2, Pow or Cbrt (platform/core/math.h) instead:')
        print('\n'.join(found))
        return 1
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1] if len(sys.argv) > 1 else '.'))
