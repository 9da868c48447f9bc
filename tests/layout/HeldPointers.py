#!/usr/bin/python3
"""Every field of src/ that holds a level's element, sequence, sequence
element, order, path request or sound source, or a part an element owns
and deletes with itself, is named in the list of tests/layout/HeldPointers.md,
or marked as living within one tick.

The declarations are read by the compiler's own parser (libclang): every
header of src/ once, in one unit saved as a precompiled header, then every
source unit of the compile database on top of it for what the sources
declare themselves (globals, statics, classes of their own, the statics of
their functions). A unit the parser refuses fails the check.

    HeldPointers.py PROJECT_DIR COMPILE_COMMANDS [--list]

PROJECT_DIR holds src/ and tests/layout/HeldPointers.md (the project, or a
fixture of its own). --list prints every holder found with the kind of
thing it holds.
"""

import concurrent.futures
import glob
import json
import os
import re
import shlex
import sys
import tempfile

import clang.cindex as ci

# The library python3-clang-14 binds to, with its compiler's own headers.
ci.Config.set_library_file("/usr/lib/llvm-14/lib/libclang.so.1")
RESOURCE_DIR = (sorted(glob.glob("/usr/lib/llvm-14/lib/clang/*")) or ["/usr/lib/llvm-14/lib/clang/14"])[-1]

# What a holder may hold. An element is any class KRElement derives from or
# any class derived from it, with what those derive from or implement; the
# others are the classes below with theirs likewise.
ROOTS = {
    "KRElement": "element",
    "KRSequence": "sequence",
    "KRSequenceElement": "sequence element",
    "KROrder": "order",
    "KRpathRequest": "path request",
    "KRSoundSource": "sound source",
    # What an element a read may delete (an object or a projectile made in
    # play) owns and deletes with itself: its sprite with the sprite's rows,
    # a projectile's flight points and shadows. The parts only the level's
    # own elements own (a vehicle's obstacles, lines and track, a villain's
    # seek points and trail) go with the level alone.
    "KRSprite": "sprite",
    "KRPositionInterface": "position interface",
    "KRspriteScript": "sprite row",
    "KRpointTrajectory": "trajectory point",
    "KRElementProjectile::Shadow": "projectile shadow",
}
# The level file alone makes actors: a read never deletes one.
ACTOR = "KRElementActor"
# The list, in the project.
LIST = "tests/layout/HeldPointers.md"
# The marker, the whole of its comment.
WITHIN_A_TICK = "within a tick"
LEVELS_OWN = "the level's own"
ACTORS = "actor"
# The one item that takes every field typed for actors only.
ACTORS_ITEM = "Every field typed for actors only"

# Function bodies are read: their statics are holders too.
PARSE_OPTIONS = ci.TranslationUnit.PARSE_INCOMPLETE
RECORDS = {ci.CursorKind.CLASS_DECL, ci.CursorKind.STRUCT_DECL, ci.CursorKind.UNION_DECL,
           ci.CursorKind.CLASS_TEMPLATE, ci.CursorKind.CLASS_TEMPLATE_PARTIAL_SPECIALIZATION}
SCOPES = RECORDS | {ci.CursorKind.NAMESPACE, ci.CursorKind.LINKAGE_SPEC}
FUNCTIONS = {ci.CursorKind.FUNCTION_DECL, ci.CursorKind.CXX_METHOD, ci.CursorKind.CONSTRUCTOR,
             ci.CursorKind.DESTRUCTOR, ci.CursorKind.CONVERSION_FUNCTION, ci.CursorKind.FUNCTION_TEMPLATE}
STATIC_WORD = re.compile(rb"\b(static|thread_local)\b")


def flags_of(entry):
    """The flags of a compile database entry that shape the declarations."""
    words = shlex.split(entry["command"]) if "command" in entry else list(entry["arguments"])
    kept = []
    i = 1
    while i < len(words):
        word = words[i]
        if word == "-Xclang":
            # The build's own precompiled header, in four words.
            i += 4 if i + 3 < len(words) and words[i + 1] in ("-include", "-include-pch") else 2
            continue
        if word in ("-I", "-isystem", "-D", "-U", "-include") and i + 1 < len(words):
            value = words[i + 1]
            if word == "-include" and "cmake_pch" in value:
                i += 2
                continue
            kept += [word, value]
            i += 2
            continue
        if word.startswith(("-I", "-D", "-U", "-std=")) or word == "-isystem":
            kept.append(word)
        i += 1
    return kept


def refused(unit, bodies):
    """The unit's errors but those inside a function body: read on top of
    every header, a body may meet a name its unit does not see (a file's
    own helper named as a header's function is), while the declarations
    stand."""
    errors = []
    for d in unit.diagnostics:
        if d.severity >= ci.Diagnostic.Error:
            where = d.location
            name = where.file.name if where.file is not None else unit.spelling
            if where.file is not None and any(
                    start <= where.offset < end for start, end in bodies.get(os.path.realpath(name), ())):
                continue
            errors.append("%s:%d:%d: %s" % (name, where.line, where.column, d.spelling))
    return errors


def class_key(type_):
    """The qualified name of the class a type names, or None."""
    decl = type_.get_canonical().get_declaration()
    if decl.kind == ci.CursorKind.NO_DECL_FOUND:
        return None
    return qualified(decl)


def qualified(cursor):
    parts = []
    while cursor is not None and cursor.kind != ci.CursorKind.TRANSLATION_UNIT:
        if cursor.spelling:
            parts.append(cursor.spelling)
        cursor = cursor.semantic_parent
    return "::".join(reversed(parts))


def held_classes(type_, seen=None, values=None):
    """The classes a type holds by pointer or reference: through pointers,
    references, arrays, the type arguments of templates (containers,
    pairs, smart pointers), a class's bases (one derived from a container),
    the fields of the project's own templates as instantiated (a wrapper
    of a pointer) and those of a class with no name outside a function (a
    local class, a lambda's captures). A function type holds nothing. The
    project's classes a container holds by value go to VALUES: their
    entries hold what those classes' fields hold."""
    seen = set() if seen is None else seen
    values = set() if values is None else values
    type_ = type_.get_canonical()
    spelled = type_.spelling
    if spelled in seen:
        return set()
    seen.add(spelled)
    kind = type_.kind
    if kind in (ci.TypeKind.POINTER, ci.TypeKind.LVALUEREFERENCE, ci.TypeKind.RVALUEREFERENCE):
        pointee = type_.get_pointee().get_canonical()
        found = set()
        key = class_key(pointee) if pointee.kind == ci.TypeKind.RECORD else None
        if key:
            found.add(key)
        if pointee.kind not in (ci.TypeKind.FUNCTIONPROTO, ci.TypeKind.FUNCTIONNOPROTO):
            found |= held_classes(pointee, seen, values)
        return found
    if kind in (ci.TypeKind.CONSTANTARRAY, ci.TypeKind.INCOMPLETEARRAY):
        return held_classes(type_.element_type, seen, values)
    if kind == ci.TypeKind.RECORD:
        found = set()
        pointer = points(type_)
        for i in range(max(type_.get_num_template_arguments(), 0)):
            if pointer and i > 0:
                break  # a deleter
            argument = type_.get_template_argument_type(i)
            if argument.kind == ci.TypeKind.INVALID:
                continue
            argument = argument.get_canonical()
            if argument.kind == ci.TypeKind.RECORD and is_value_class(argument):
                # A smart pointer holds its object; a container's entries
                # hold what their class's fields hold.
                if pointer:
                    found.add(class_key(argument))
                else:
                    values.add(class_key(argument))
            found |= held_classes(argument, seen, values)
        decl = type_.get_declaration()
        for child in decl.get_children():
            if child.kind == ci.CursorKind.CXX_BASE_SPECIFIER:
                found |= held_classes(child.type, seen, values)
        if is_own_template(decl) or (is_value_class(type_) and is_local_class(decl)):
            for field in type_.get_fields():
                found |= held_classes(field.type, seen, values)
        return found
    return set()


def is_own_template(decl):
    """A class made from a template of src/: its fields as declared name
    the template's parameters, its instance's name what it holds."""
    generic = ci.conf.lib.clang_getSpecializedCursorTemplate(decl)
    if generic is None or generic.kind not in (ci.CursorKind.CLASS_TEMPLATE,
                                               ci.CursorKind.CLASS_TEMPLATE_PARTIAL_SPECIALIZATION):
        return False
    return generic.location.file is not None and in_source(generic.location.file.name)


def points(type_):
    """A smart pointer: what it holds is one object, not entries."""
    decl = type_.get_declaration()
    generic = ci.conf.lib.clang_getSpecializedCursorTemplate(decl)
    if qualified(generic) in ("std::unique_ptr", "std::shared_ptr", "std::weak_ptr"):
        return True
    cursors = [decl] + ([generic] if generic is not None else [])
    return any(child.spelling == "operator->" for cursor in cursors for child in cursor.get_children())


def is_value_class(type_):
    """A class of the project held by value: its own fields are checked."""
    decl = type_.get_declaration()
    return decl.location.file is not None and in_source(decl.location.file.name)


SOURCE_ROOT = None


def in_source(path):
    return os.path.realpath(path).startswith(SOURCE_ROOT + os.sep)


class Declarations:
    """The classes, their bases and the holders a unit declares in src/."""

    def __init__(self):
        self.bases = {}  # class -> set of its direct bases
        # (file, line, name) -> (type spelling, classes held, classes held by value)
        self.holders = {}
        # file -> (start, end) of each function body read
        self.bodies = {}

    def merge(self, other):
        for name, bases in other.bases.items():
            self.bases.setdefault(name, set()).update(bases)
        self.holders.update(other.holders)

    def walk(self, cursor):
        for child in cursor.get_children():
            location = child.location
            if location.file is not None and in_source(location.file.name):
                self.visit(child)

    def visit(self, cursor):
        kind = cursor.kind
        if kind in RECORDS:
            if cursor.is_definition():
                bases = self.bases.setdefault(qualified(cursor), set())
                for child in cursor.get_children():
                    if child.kind == ci.CursorKind.CXX_BASE_SPECIFIER:
                        base = class_key(child.type)
                        if base:
                            bases.add(base)
            self.walk(cursor)
        elif kind in SCOPES:
            self.walk(cursor)
        elif kind in FUNCTIONS:
            if not cursor.is_definition():
                return
            for child in cursor.get_children():
                if child.kind == ci.CursorKind.COMPOUND_STMT:
                    extent = child.extent
                    self.bodies.setdefault(os.path.realpath(extent.start.file.name), []).append(
                        (extent.start.offset, extent.end.offset))
            self.local_statics(cursor)
        elif kind == ci.CursorKind.FIELD_DECL or (kind == ci.CursorKind.VAR_DECL and in_scope(cursor)):
            self.holder(cursor)
            # A lambda in its initializer has a body of its own.
            self.local_statics(cursor)

    def local_statics(self, outer):
        """The statics of the function bodies inside OUTER: its own, its
        local classes' and its lambdas'."""
        if not mentions_static(outer):
            return
        for inner in outer.walk_preorder():
            if inner.kind == ci.CursorKind.VAR_DECL and is_local_static(inner):
                self.holder(inner, local_name(outer, inner))

    def holder(self, cursor, name=None):
        values = set()
        held = held_classes(cursor.type, None, values)
        if held or values:
            # A static member defined in a source is the one the class declares.
            declared = cursor.canonical
            where = declared.location
            key = (os.path.realpath(where.file.name), where.line, name or qualified(declared))
            self.holders[key] = (cursor.type.spelling, held, values)


TEXTS = {}


def mentions_static(cursor):
    """The function's text has the word static or thread_local: only then
    is its body walked, which is slow."""
    extent = cursor.extent
    name = extent.start.file.name if extent.start.file is not None else None
    if name is None:
        return False
    if name not in TEXTS:
        with open(name, "rb") as handle:
            TEXTS[name] = handle.read()
    return STATIC_WORD.search(TEXTS[name], extent.start.offset, extent.end.offset) is not None


def is_local_static(cursor):
    """A variable of a function body that outlives the call."""
    return (cursor.storage_class == ci.StorageClass.STATIC or cursor.tls_kind != ci.TLSKind.NONE) and \
        not in_scope(cursor)


def local_name(outer, inner):
    """A local static's name: OUTER's (the function, or the variable or
    field a lambda initializes) with the named frames between them. A
    lambda's frame has no name: its statics are named as OUTER's own."""
    stops = set()
    cursor = outer
    while cursor is not None and cursor.kind != ci.CursorKind.TRANSLATION_UNIT:
        stops.add(cursor.get_usr())
        cursor = cursor.semantic_parent
    parts = []
    cursor = inner
    while cursor is not None and cursor.kind != ci.CursorKind.TRANSLATION_UNIT and \
            cursor.get_usr() not in stops:
        if cursor.spelling and not is_lambda_frame(cursor):
            parts.append(cursor.spelling)
        cursor = cursor.semantic_parent
    return "::".join([qualified(outer)] + list(reversed(parts)))


def is_lambda_frame(cursor):
    """A lambda's call operator or its closure class."""
    if cursor.kind == ci.CursorKind.CXX_METHOD:
        cursor = cursor.semantic_parent
    return cursor is not None and cursor.kind in RECORDS and is_closure(cursor)


def is_closure(decl):
    return decl.type.spelling.startswith("(lambda at ")


def is_local_class(decl):
    """A class with no name outside a function body (one declared in it,
    or a lambda's closure): its fields are not visited, so what holds one
    holds what they hold."""
    if is_closure(decl):
        return True
    parent = decl.semantic_parent
    while parent is not None and parent.kind != ci.CursorKind.TRANSLATION_UNIT:
        if parent.kind in FUNCTIONS:
            return True
        parent = parent.semantic_parent
    return False


def in_scope(cursor):
    """A variable of a namespace or a class: not a parameter or a local."""
    parent = cursor.semantic_parent
    return parent is not None and (parent.kind in SCOPES or parent.kind == ci.CursorKind.TRANSLATION_UNIT)


def read_unit(index, path, args):
    unit = index.parse(path, args=args, options=PARSE_OPTIONS)
    found = Declarations()
    found.walk(unit.cursor)
    return unit, refused(unit, found.bodies), found


def read_source(job):
    path, args, pch, source_root = job
    global SOURCE_ROOT
    SOURCE_ROOT = source_root
    # The headers' declarations came with the precompiled one: only what
    # the source declares itself is visited.
    index = ci.Index.create(excludeDecls=True)
    _, errors, found = read_unit(index, path, args + ["-include-pch", pch])
    return path, errors, found


def families(bases):
    """Every class a holder may not hold unlisted, with what it is."""
    derived = {}
    for name, parents in bases.items():
        for parent in parents:
            derived.setdefault(parent, set()).add(name)

    def reach(name, links):
        out, pending = set(), [name]
        while pending:
            current = pending.pop()
            if current in out:
                continue
            out.add(current)
            pending += links.get(current, ())
        return out

    def below(name):
        return reach(name, derived)

    def above(name):
        return reach(name, bases)

    kinds = {}
    for root, what in ROOTS.items():
        if root not in bases:
            raise SystemExit("HeldPointers: the class %s was not found in src/" % root)
        family = below(root)
        for member in family:
            for name in above(member):
                kinds.setdefault(name, set()).add(what)
    actors = below(ACTOR)
    made = below("KRElement") - actors
    # A class only actors are or derive from: a pointer to it names the
    # level's own element.
    madeable = set()
    for name in made:
        madeable |= above(name)
    actor_only = {name for name, what in kinds.items() if what == {"element"} and name not in madeable}
    return kinds, actor_only


def listed_holders(text):
    """The holders the list names: in each item, the backquoted names before
    its first colon outside backquotes; a bare field name is of the class
    named last in the item."""
    items, current = [], None
    for line in text.splitlines():
        if line.startswith("- "):
            current = [line[2:]]
            items.append(current)
        elif line.startswith("  ") and current is not None:
            current.append(line.strip())
        else:
            current = None
    listed, actors_item = {}, False
    for item in items:
        body = " ".join(item)
        head = head_of(body)
        if head.startswith(ACTORS_ITEM) and LEVELS_OWN in body:
            actors_item = True
            continue
        owner = None
        for name in re.findall(r"`([^`]+)`", head):
            if re.fullmatch(r"[A-Za-z_]\w*(::\w+)+", name):
                owner, _, field = name.rpartition("::")
                listed[name] = body
            elif re.fullmatch(r"m\w+", name) and owner is not None:
                listed[owner + "::" + name] = body
    return listed, actors_item


def head_of(body):
    quoted = False
    for i, char in enumerate(body):
        if char == "`":
            quoted = not quoted
        elif char == ":" and not quoted:
            return body[:i]
    return body


def comment_column(text):
    """Where a line's // comment starts, or None: a // in a string or
    character literal or in a /* */ comment starts none."""
    quote = None
    i = 0
    while i < len(text):
        char = text[i]
        if quote:
            if char == "\\":
                i += 1
            elif char == quote:
                quote = None
        elif char == '"' or (char == "'" and not (i and text[i - 1].isalnum())):
            # A ' after a digit separates digits; after a letter it starts a
            # prefixed character (L'x'), read on as code.
            quote = char
        elif text.startswith("//", i):
            return i
        elif text.startswith("/*", i):
            close = text.find("*/", i + 2)
            if close < 0:
                return None
            i = close + 1
        i += 1
    return None


def marked_within_a_tick(path, line, lines_of):
    """The marker is a comment of one line, the whole of it: ending the
    declaration's line with no comment line below it, in any column, to
    continue it; or alone on the line above with no comment of any kind
    just above it (a line of its own or one ending a line of code) that it
    would be the last line of. A sentence that holds the words is none."""
    lines = lines_of(path)

    def at(number):
        return lines[number - 1] if 0 < number <= len(lines) else ""

    def comment_of(text):
        column = comment_column(text)
        return None if column is None else text[column + 2:]

    def comment_only(text):
        return text.lstrip().startswith("//")

    def marker(text):
        comment = comment_of(text)
        return comment is not None and comment.strip() == WITHIN_A_TICK

    here = at(line)
    if marker(here) and not comment_only(here):
        return not comment_only(at(line + 1))
    above = at(line - 1)
    return comment_only(above) and marker(above) and comment_of(at(line - 2)) is None


def main(argv):
    global SOURCE_ROOT
    if len(argv) < 3:
        raise SystemExit(__doc__)
    project = os.path.realpath(argv[1])
    SOURCE_ROOT = os.path.join(project, "src")
    with open(argv[2]) as handle:
        database = json.load(handle)
    build = os.path.dirname(os.path.realpath(argv[2]))
    sources = []
    for entry in database:
        path = os.path.realpath(os.path.join(entry.get("directory", ""), entry["file"]))
        # The libraries' units: their sources, or the batches that include them.
        below_build = os.path.relpath(path, build).startswith("src" + os.sep)
        if in_source(path) or below_build:
            sources.append((path, flags_of(entry)))
    sources = [s for s in sources if s[0].endswith((".cpp", ".cxx", ".cc"))]
    if not sources:
        raise SystemExit("HeldPointers: no source of src/ in %s" % argv[2])
    headers = sorted(glob.glob(os.path.join(SOURCE_ROOT, "**", "*.h"), recursive=True))
    common = ["-x", "c++", "-resource-dir", RESOURCE_DIR, "-Wno-everything"]
    base_flags = []
    words = sources[0][1]
    for i, word in enumerate(words):
        if word in ("-I", "-isystem") and i + 1 < len(words):
            base_flags += [word, words[i + 1]]
        elif word.startswith(("-I", "-std=", "-D_")) and word not in ("-I",):
            base_flags.append(word)
    problems = []
    with tempfile.TemporaryDirectory() as scratch:
        all_headers = os.path.join(scratch, "AllHeaders.h")
        with open(all_headers, "w") as handle:
            handle.writelines('#include "%s"\n' % header for header in headers)
        index = ci.Index.create()
        header_args = ["-x", "c++-header", "-resource-dir", RESOURCE_DIR, "-Wno-everything"] + base_flags
        unit, errors, declarations = read_unit(index, all_headers, header_args)
        if errors:
            raise SystemExit("HeldPointers: FAILED, the headers of src/ could not be parsed:\n  " + "\n  ".join(errors[:20]))
        pch = os.path.join(scratch, "AllHeaders.pch")
        unit.save(pch)
        jobs = [(path, common + flags, pch, SOURCE_ROOT) for path, flags in sources]
        workers = min(4, os.cpu_count() or 1, len(jobs))
        with concurrent.futures.ProcessPoolExecutor(workers) as pool:
            for path, errors, found in pool.map(read_source, jobs):
                if errors:
                    problems.append("%s could not be parsed:\n    %s" % (path, "\n    ".join(errors[:10])))
                declarations.merge(found)
    if problems:
        raise SystemExit("HeldPointers: FAILED, a unit of src/ could not be parsed:\n  " + "\n  ".join(problems))

    kinds, actor_only = families(declarations.bases)
    try:
        with open(os.path.join(project, LIST)) as handle:
            listed, actors_item = listed_holders(handle.read())
    except OSError as error:
        raise SystemExit("HeldPointers: FAILED, the list %s could not be read: %s" % (LIST, error.strerror))
    cache = {}

    def lines_of(path):
        if path not in cache:
            with open(path, errors="replace") as handle:
                cache[path] = handle.read().splitlines()
        return cache[path]

    # What each class's fields hold, through the classes held by value in
    # containers.
    def direct(held):
        what = set()
        for cls in held:
            what |= {ACTORS} if cls in actor_only else kinds.get(cls, set())
        return what

    carried = {}
    for (_, _, name), (_, held, _) in declarations.holders.items():
        carried.setdefault(name.rpartition("::")[0], set()).update(direct(held))
    changed = True
    while changed:
        changed = False
        for (_, _, name), (_, _, values) in declarations.holders.items():
            owner = carried.setdefault(name.rpartition("::")[0], set())
            for value in values:
                extra = carried.get(value, set()) - owner
                if extra:
                    owner |= extra
                    changed = True

    found, unlisted, within = [], [], []
    for (path, line, name), (spelled, held, values) in sorted(declarations.holders.items()):
        what = direct(held)
        for value in values:
            what |= carried.get(value, set())
        if not what:
            continue
        level_own = what == {ACTORS}
        where = "%s:%d" % (os.path.relpath(path, project), line)
        found.append((where, name, spelled, what, level_own))
        if marked_within_a_tick(path, line, lines_of):
            within.append(name)
            continue
        entry = listed.get(name)
        if entry is None and level_own and actors_item:
            continue
        if entry is None:
            unlisted.append((where, name, spelled, what, level_own))
    names = {name for _, name, _, _, _ in found}
    stale = sorted(name for name in listed if name not in names)

    if "--list" in argv:
        for where, name, spelled, what, level_own in found:
            print("%s: %s (%s): %s%s" % (where, name, spelled, ", ".join(sorted(what)),
                                         "; actors only" if level_own else ""))
    print("HeldPointers: %d holders found, %d named in %s, %d of the level's own actors, %d marked '%s'"
          % (len(found), len(names & set(listed)), LIST, sum(1 for f in found if f[4] and f[1] not in listed and f[1] not in within),
             len(within), WITHIN_A_TICK))
    failed = False
    for where, name, spelled, what, note in unlisted:
        failed = True
        reason = "not in the list of %s" % LIST + (
            " (it holds actors only)" if note else "")
        print("%s: %s (%s) holds %s: %s" % (where, name, spelled, " or ".join(sorted(what)), reason))
    for name in stale:
        failed = True
        print("%s: the list names %s, which holds none of these in src/" % (LIST, name))
    if failed:
        print("HeldPointers: FAILED")
        return 1
    print("HeldPointers: passed")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
