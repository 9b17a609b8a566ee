#!/usr/bin/env python3
"""Differential check of two keld builds, for work that must change no output.

    bench/difftest.py OLD_KELD NEW_KELD COUNT [SEED]

Generates COUNT random programs for bench/INTER.PRO (half of them well-formed:
macros, labels, instructions with operands, data, SET/EQU; half full of broken
statements: bad expressions, long lines, CRs, tabs, bytes above 7FH, labels
with ":" and "::", leading commas), assembles each with both programs (with
-L, -C, --quiet and --error-format=gnu in turn, SOURCE_DATE_EPOCH fixed) and compares the exit status,
standard output, standard error and every file left behind. A program whose
results differ is kept in the directory named at the end. Exit status 1 when
any differs.
"""
import os, random, shutil, subprocess, sys, tempfile

if len(sys.argv) < 4:
    sys.exit(__doc__)
OLD, NEW, COUNT = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2]), int(sys.argv[3])
SEED = int(sys.argv[4]) if len(sys.argv) > 4 else 1
HERE = os.path.dirname(os.path.abspath(__file__))
PRO = open(os.path.join(HERE, 'INTER.PRO'), 'rb').read()
KEPT = tempfile.mkdtemp(prefix='keld-difftest.')
MNEMOS = [l.split()[0] for l in PRO.decode().splitlines() if l and not l.lstrip().startswith(';') and l.split()]
MNEMOS += ['NOP:', 'A:B', 'MOV+', 'mov_ax', 'Nop', 'XX', 'DB', 'DW', 'DL', 'DF', 'EQU', 'SET', 'END',
           '$DATE_TIME', '$LINE', '$MODULE', 'MACRO', 'ENDM', 'endm', 'PUTC', 'TWO',
           'SAVE', 'NOP;x', 'NOP,', ',NOP', 'RET\r', 'CALL', 'JMP']
R = random.Random(SEED)

def name():
    return R.choice(['L', 'K', 'V', 'loop', 'X', '_a', '?q', '@w', '$d', '.e', 'Lbl', 'l']) + str(R.randint(0, 40))

def expr(depth=0):
    r = R.random()
    if depth > 3 or r < 0.3:
        return R.choice([name(), str(R.randint(0, 70000)), hex(R.randint(0, 65535))[2:] + 'H', '0' + hex(R.randint(0, 255))[2:] + 'h',
                         '$', "'a'", '"b"', '101B', '17Q', '1.5R', '0FFFFH', '99999999999', '12AB', '', '#', ':', name() + '#',
                         name() + '##', name() + ':', '\x9c' + name()])
    if r < 0.45:
        return '(' + expr(depth + 1) + R.choice([')', ')', ')', '']) 
    if r < 0.55:
        return R.choice(['-', '~', '!', '+']) + expr(depth + 1)
    op = R.choice(['+', '-', '*', '/', '%', '|', '^', '&', '==', '!=', '<=', '>=', '<', '>', '<<', '>>', '=', '!'])
    sp = R.choice(['', ' ', '  ', '\t'])
    return expr(depth + 1) + sp + op + sp + expr(depth + 1)

def blanks():
    return R.choice(['', ' ', '  ', '\t', '        ', ' \t ', '\r', '\x0b', '\x0c', ',', ' ,', '\t,'])

def operands():
    n = R.choice([0, 0, 1, 1, 1, 2, 3])
    return ','.join(R.choice(['', ' ', '  ']) + expr() for _ in range(n))

def comment():
    return R.choice(['', '', '', ' ; note', ';x:y', ' ; a, b: c', '\t;'])

def label():
    r = R.random()
    if r < 0.5: return ''
    return name() + R.choice([':', ':', '::', '', ' :', ':\t', '#']) 

def stmt_line():
    r = R.random()
    lab = label()
    if r < 0.55:
        body = R.choice(MNEMOS) + R.choice([' ', '\t', '  ', '']) + operands()
    elif r < 0.65:
        body = R.choice(['DB', 'DW', 'DL', 'db', 'DF']) + ' ' + ','.join(
            R.choice([expr(), "'text'", '"a\\nb"', "'it''s'", '"\\t\\\\"', '"\\q"', "'x", '"unterminated', "','", "';'"]) for _ in range(R.randint(0, 4)))
    elif r < 0.7:
        return name() + R.choice([' EQU ', ' SET ', '\tequ\t', ' = ', ': EQU ', ' set ']) + expr() + comment()
    elif r < 0.73:
        body = 'DS ' + R.choice(['1', '2', '10', '-1', 'K1&3', '0', '(3)'])
    elif r < 0.8:
        body = R.choice(['PUTC ', 'TWO ', 'SAVE', 'putc ', 'TWO\t']) + ','.join(R.choice(['1', 'K2', "'q'", '"a,b"', '', 'L1+2', '"x""y"']) for _ in range(R.randint(0, 3)))
    elif r < 0.83:
        body = R.choice(['$LINE', '$MODULE', '$DATE_TIME', '$LINE 5', '$MODULE X']) 
    elif r < 0.86:
        return R.choice(['', ';', '   ', '\t', '*', '\x80\x9c\xff', 'a' * R.randint(200, 300), ' ' * R.randint(240, 260) + 'NOP', ':', '::', '#', ',', ',,NOP'])
    else:
        body = ''.join(R.choice('ABCxyz012 ,;:#()+-*/\'"\t\\?@$.\x01\x7f\x80\xa0') for _ in range(R.randint(0, 30)))
    return lab + blanks() + body + comment()

MACROS = '''PUTC    MACRO
        MOV_AH 2
        MOV_DL ?1
W@1:    INT 21H
        JMP W@1
        ENDM
TWO     MACRO
        DB ?1,?2
X@2:    DW ?3+1
        DB '?0',"@1"
        ENDM
SAVE    MACRO
        PUSH_AX
        ?1
        ENDM
'''

PROF = []
for l in PRO.decode().splitlines():
    f = l.split()
    if len(f) >= 4 and not l.lstrip().startswith(';'):
        kinds = int(f[3], 16)
        n = sum(1 for k in range(4) if (kinds >> (2 * k)) & 3)
        PROF.append((f[0], n))

def clean_program():
    lines = MACROS.splitlines() + [f'K{i} EQU {R.randint(0, 200)}' for i in range(6)] + ['START::']
    nl = R.randint(5, 60)
    for i in range(R.randint(10, 150)):
        r = R.random()
        lab = R.choice(['\t', '    ', '        ', ' '])
        if r < 0.6:
            m, n = R.choice(PROF)
            ops = ', '.join(R.choice([f'L{R.randint(0, nl)}', str(R.randint(0, 255)), f'K{R.randint(0, 5)}', '$', f'(L{R.randint(0,nl)}-$)&0FFH', "'c'"]) for _ in range(n))
            lines.append(lab + R.choice([m, m.lower()]) + ' ' + ops + comment())
        elif r < 0.7:
            lines.append(lab + 'DB ' + ', '.join(R.choice(['1', "'ab'", 'K1&0FFH', '"x\\n"']) for _ in range(R.randint(1, 4))))
        elif r < 0.75:
            lines.append(f'C{R.randint(0, 5)} ' + R.choice(['SET', 'set']) + ' ' + str(R.randint(0, 99)))
        elif r < 0.85:
            lines.append(lab + R.choice(['PUTC 3', 'TWO 1,2,L1', 'SAVE NOP', 'putc K1']))
        elif r < 0.9:
            lines.append(lab + 'DW ' + ', '.join(f'L{R.randint(0, nl)}' for _ in range(R.randint(1, 3))))
        else:
            lines.append(lab + R.choice(['NOP', 'RET', '', '; c', 'DS 3', '$LINE', 'DL 12345678H']))
    for i in range(nl + 1):
        lines.insert(R.randint(len(MACROS.splitlines()), len(lines)), f'L{i}:' + R.choice(['', ' NOP', '\tRET']))
    lines.append('        END START')
    eol = R.choice(['\n', '\r\n'])
    return (eol.join(lines) + eol).encode('latin-1')

def program():
    if R.random() < 0.5:
        return clean_program()
    lines = []
    if R.random() < 0.8:
        lines += MACROS.splitlines()
    for _ in range(R.randint(5, 120)):
        lines.append(stmt_line())
    if R.random() < 0.1:
        lines.insert(R.randint(0, len(lines)), 'BAD  MACRO\n  NOP\n  ENDM' if R.random() < 0.5 else '  MACRO')
    if R.random() < 0.9:
        lines.append(R.choice(['        END', '        END START', 'END', '  END ' + name(), 'L0: END']))
    if R.random() < 0.2:
        lines.insert(R.randint(0, len(lines)), 'START::')
    eol = R.choice(['\n', '\n', '\r\n', '\n'])
    text = eol.join(lines) + (eol if R.random() < 0.9 else '')
    return text.encode('latin-1')

def run(binary, d, args):
    env = dict(os.environ, SOURCE_DATE_EPOCH='1000000000')
    try:
        p = subprocess.run([binary] + args, cwd=d, capture_output=True, env=env, timeout=20)
    except subprocess.TimeoutExpired:
        shutil.copy(os.path.join(d, 'P.ASM'), os.path.join(KEPT, f'timeout_{SEED}.ASM'))
        return ('timeout',)
    files = {}
    for f in sorted(os.listdir(d)):
        if f.upper() in ('INTER.PRO',) or f.endswith('.ASM'):
            continue
        files[f] = open(os.path.join(d, f), 'rb').read()
    return p.returncode, p.stdout, p.stderr, files

bad = 0
for i in range(COUNT):
    src = program()
    argsets = [['P.ASM'], ['-L', 'P.ASM'], ['-C', 'P.ASM'], ['-L', '-C', 'P.ASM'], ['--quiet', 'P.ASM'],
               ['--error-format=gnu', 'P.ASM']]
    args = argsets[i % len(argsets)]
    outs = []
    for b in (OLD, NEW):
        d = tempfile.mkdtemp(prefix='kd')
        open(os.path.join(d, 'INTER.PRO'), 'wb').write(PRO)
        open(os.path.join(d, 'P.ASM'), 'wb').write(src)
        outs.append(run(b, d, args))
        shutil.rmtree(d)
    if outs[0] != outs[1]:
        bad += 1
        fn = os.path.join(KEPT, f'differs_{SEED}_{i}.ASM')
        open(fn, 'wb').write(src)
        what = [k for k, a, b in zip(['status', 'stdout', 'stderr', 'files'], outs[0], outs[1]) if a != b]
        print('DIFF', fn, args, what)
        if bad > 5:
            break
print(f'seed {SEED}: {COUNT} programs, {bad} differ')
if bad:
    print(f'kept in {KEPT}')
    sys.exit(1)
os.rmdir(KEPT)
