#!/usr/bin/env python3
"""Fails when a QML view could draw a bound text as markup.

Qt Quick's Text and Label guess the format of their text (AutoText): a value whose first line holds
a tag is drawn as styled text, and styled text loads <img src=...> from any address. So every Text
or Label (or a component built on one) whose text is not written in the file itself must say its
format, and a control that draws its text through its own default label (buttons, delegates, menu
items, tool tips) must not be given such a text without its own content item.

Usage:
  check_text_format.py DIR...          report every unsafe text under the folders; exit 1 if any
  check_text_format.py --planted FILE  the lines FILE marks with "// unsafe" must be exactly the
                                       lines reported (proves the check finds the unsafe form and
                                       passes the safe one)
"""

import os
import re
import sys

# Types whose text is drawn with a guessed format unless textFormat says otherwise.
TEXT_TYPES = {"Text", "Label"}
# Controls whose default content item draws `text` with a guessed format; a content item of the
# view's own makes the text its business (that item is checked as any other).
CONTROL_TYPES = {
    "AbstractButton", "Button", "ToolButton", "RoundButton", "DelayButton", "CheckBox",
    "RadioButton", "Switch", "TabButton", "MenuItem", "MenuBarItem", "ItemDelegate",
    "CheckDelegate", "RadioDelegate", "SwitchDelegate", "SwipeDelegate", "ToolTip",
}
# Containers whose default header or label draws `title` with a guessed format.
TITLE_TYPES = {"Dialog": "header", "GroupBox": "label"}
# Calls whose result is the project's own text when their first argument is a literal.
OWN_TEXT_CALLS = {("Loc", "tr"), (None, "qsTr"), (None, "qsTrId")}

PUNCTUATORS = sorted("""
>>>= ... === !== **= <<= >>= >>> ?. ?? => == != <= >= && || ++ -- += -= *= /= %= &= |= ^= << >> **
{ } ( ) [ ] ; , < > + - * / % & | ^ ! ~ ? : = . @
""".split(), key=len, reverse=True)
# After these a slash starts a regular expression, not a division.
REGEX_BEFORE = set("( , = : [ ! & | ? { } ; + - * % < > ~ ^".split()) | {
    "return", "typeof", "case", "do", "else", "in", "of", "new", "delete", "void", "throw",
    "&&", "||", "??", "==", "===", "!=", "!==", "=>", "<=", ">="}
# A value goes on past a line break after these.
CONTINUES = set(PUNCTUATORS) - {")", "]", "}", "++", "--"}


class QmlError(Exception):
    pass


class Token:
    __slots__ = ("kind", "value", "line", "newline", "substituted", "end")

    def __init__(self, kind, value, line, newline, substituted=False):
        self.end = None  # offset just past it in the file
        self.kind = kind  # ident, string, template, number, regex, punct
        self.value = value
        self.line = line
        self.newline = newline  # a line break comes before it
        self.substituted = substituted  # a template literal with ${...}

    def __repr__(self):
        return f"{self.kind}:{self.value}@{self.line}"


def tokenize(text, path):
    tokens = []
    i, line, newline, n = 0, 1, True, len(text)
    while i < n:
        c = text[i]
        if c == "\n":
            line += 1
            newline = True
            i += 1
        elif c.isspace():
            i += 1
        elif text.startswith("//", i):
            while i < n and text[i] != "\n":
                i += 1
        elif text.startswith("/*", i):
            end = text.find("*/", i + 2)
            if end < 0:
                raise QmlError(f"{path}:{line}: comment not closed")
            line += text.count("\n", i, end)
            newline = newline or "\n" in text[i:end]
            i = end + 2
        elif c in "\"'":
            j = i + 1
            while j < n and text[j] != c:
                if text[j] == "\\":
                    j += 1
                elif text[j] == "\n":
                    raise QmlError(f"{path}:{line}: string not closed")
                j += 1
            tokens.append(Token("string", text[i + 1:j], line, newline))
            newline = False
            i = j + 1
        elif c == "`":
            j, depth, substituted = i + 1, 0, False
            while j < n and (depth or text[j] != "`"):
                if text[j] == "\\":
                    j += 1
                elif text.startswith("${", j):
                    substituted = True
                    depth += 1
                    j += 1
                elif depth and text[j] == "}":
                    depth -= 1
                j += 1
            tokens.append(Token("template", text[i + 1:j], line, newline, substituted))
            line += text.count("\n", i, j)
            newline = False
            i = j + 1
        elif c.isalpha() or c in "_$":
            j = i
            while j < n and (text[j].isalnum() or text[j] in "_$"):
                j += 1
            tokens.append(Token("ident", text[i:j], line, newline))
            newline = False
            i = j
        elif c.isdigit() or (c == "." and i + 1 < n and text[i + 1].isdigit()):
            m = re.compile(r"0[xXbBoO][0-9a-fA-F_]+|(\d[\d_]*)?\.?\d*([eE][+-]?\d+)?").match(text, i)
            tokens.append(Token("number", m.group(0), line, newline))
            newline = False
            i = m.end()
        elif c == "/" and (not tokens or tokens[-1].value in REGEX_BEFORE
                           and tokens[-1].kind in ("punct", "ident")):
            j, in_class = i + 1, False
            while j < n and (in_class or text[j] != "/"):
                if text[j] == "\\":
                    j += 1
                elif text[j] == "[":
                    in_class = True
                elif text[j] == "]":
                    in_class = False
                elif text[j] == "\n":
                    raise QmlError(f"{path}:{line}: regular expression not closed")
                j += 1
            j += 1
            while j < n and text[j].isalpha():
                j += 1
            tokens.append(Token("regex", text[i:j], line, newline))
            newline = False
            i = j
        else:
            for p in PUNCTUATORS:
                if text.startswith(p, i):
                    tokens.append(Token("punct", p, line, newline))
                    newline = False
                    i += len(p)
                    break
            else:
                raise QmlError(f"{path}:{line}: unexpected character {c!r}")
        if tokens and tokens[-1].end is None:
            tokens[-1].end = i
    return tokens


class Binding:
    def __init__(self, name, line, expr=None, obj=None, objects=None):
        self.name = name
        self.line = line
        self.expr = expr  # list of tokens of a script value
        self.obj = obj  # an object value (contentItem: Text { ... })
        self.objects = objects  # a list of objects (states: [ State { ... } ])


class QmlObject:
    def __init__(self, type_name, line):
        self.type_name = type_name
        self.line = line
        self.id = None
        self.bindings = {}
        self.children = []
        self.aliases = {}  # property name -> (target id, target property)
        self.inline = {}  # inline component name -> object

    def all_objects(self):
        yield self
        for child in self.children:
            yield from child.all_objects()
        for binding in self.bindings.values():
            if binding.obj:
                yield from binding.obj.all_objects()
            for obj in binding.objects or ():
                yield from obj.all_objects()
        for obj in self.inline.values():
            yield from obj.all_objects()


class Parser:
    def __init__(self, tokens, path):
        self.t = tokens
        self.i = 0
        self.path = path
        self.assigned = []  # (id, property, line) of imperative writes such as label.text = ...

    def peek(self, k=0):
        j = self.i + k
        return self.t[j] if j < len(self.t) else None

    def error(self, what):
        tok = self.peek()
        where = tok.line if tok else "end"
        raise QmlError(f"{self.path}:{where}: {what} (found {tok.value if tok else 'end of file'})")

    def take(self, value=None, kind=None):
        tok = self.peek()
        if tok is None or (value is not None and tok.value != value) or (kind and tok.kind != kind):
            self.error(f"expected {value or kind}")
        self.i += 1
        return tok

    def at(self, value, k=0):
        tok = self.peek(k)
        return tok is not None and tok.kind in ("punct", "ident") and tok.value == value

    def qualified_length(self, k=0):
        """Tokens taken by a dotted name starting k tokens ahead (0 when none starts there)."""
        if not (self.peek(k) and self.peek(k).kind == "ident"):
            return 0
        length = 1
        while self.at(".", k + length) and self.peek(k + length + 1) and self.peek(k + length + 1).kind == "ident":
            length += 2
        return length

    def qualified(self):
        length = self.qualified_length()
        if not length:
            self.error("expected a name")
        name = "".join(tok.value for tok in self.t[self.i:self.i + length])
        self.i += length
        return name

    def starts_object(self, k=0):
        length = self.qualified_length(k)
        return length and self.at("{", k + length) and self.peek(k + length - 1).value[0].isupper()

    def parse_file(self):
        while self.at("import") or self.at("pragma"):
            self.i += 1
            while self.peek() and not self.peek().newline:
                self.i += 1
        root = self.parse_object()
        if self.peek():
            self.error("expected end of file")
        return root

    def parse_object(self, on_property=False):
        line = self.peek().line if self.peek() else 0
        obj = QmlObject(self.qualified(), line)
        if on_property:
            self.take("on")
            self.qualified()
        self.take("{")
        while not self.at("}"):
            if self.peek() is None:
                self.error("object not closed")
            self.parse_member(obj)
        self.take("}")
        return obj

    def skip_balanced(self):
        opening = self.take().value
        closing = {"{": "}", "(": ")", "[": "]"}[opening]
        depth = 1
        while depth:
            tok = self.take()
            if tok.kind == "punct" and tok.value == opening:
                depth += 1
            elif tok.kind == "punct" and tok.value == closing:
                depth -= 1

    def parse_member(self, obj):
        tok = self.peek()
        if self.at(";"):
            self.i += 1
        elif self.at("component") and self.peek(1).kind == "ident" and self.at(":", 2):
            name = self.peek(1).value
            self.i += 3
            obj.inline[name] = self.parse_object()
        elif self.at("enum") and self.peek(1).kind == "ident" and self.at("{", 2):
            self.i += 2
            self.skip_balanced()
        elif self.at("signal") and not self.at(":", 1):
            self.i += 2
            if self.at("("):
                self.skip_balanced()
        elif self.at("function") and not self.at(":", 1):
            self.i += 2
            self.skip_balanced()  # parameters
            if self.at(":"):
                self.i += 1
                self.qualified()
            self.scan_script(self.i, self.skip_block())
        elif self.is_property_declaration():
            while not self.at("property"):
                self.i += 1
            self.i += 1
            if self.at("alias"):
                self.i += 1
                name = self.take(kind="ident")
                self.take(":")
                start = self.i
                target = self.qualified().split(".")
                if len(target) == 2:
                    obj.aliases[name.value] = tuple(target)
                self.scan_script(start, self.i)
                return
            self.qualified()
            if self.at("<"):
                self.i += 1
                self.qualified()
                self.take(">")
            name = self.take(kind="ident")
            if self.at(":"):
                self.i += 1
                self.parse_value(obj, name.value, name.line)
        elif self.starts_object():
            obj.children.append(self.parse_object())
        elif self.qualified_length() and self.at("{", self.qualified_length()):
            # A group such as "anchors { top: ...; left: ... }".
            group = self.parse_object()
            for name, binding in group.bindings.items():
                binding.name = f"{group.type_name}.{name}"
                obj.bindings[binding.name] = binding
            obj.children.extend(group.children)
        elif self.qualified_length() and self.at("on", self.qualified_length()):
            # "Behavior on x { ... }": an object like any other
            obj.children.append(self.parse_object(on_property=True))
        elif self.qualified_length() and self.at(":", self.qualified_length()):
            name = self.qualified()
            self.take(":")
            if name == "id":
                obj.id = self.take(kind="ident").value
            else:
                self.parse_value(obj, name, tok.line)
        else:
            self.error("expected a member")

    def is_property_declaration(self):
        k = 0
        while self.at("readonly", k) or self.at("required", k) or self.at("default", k) or self.at("final", k):
            k += 1
        return self.at("property", k) and not self.at(":", k + 1) and (k or not self.at(":", 1))

    def skip_block(self):
        self.skip_balanced()
        return self.i

    def parse_value(self, obj, name, line):
        if self.starts_object():
            obj.bindings[name] = Binding(name, line, obj=self.parse_object())
        elif self.at("[") and self.starts_object(1):
            self.i += 1
            objects = [self.parse_object()]
            while self.at(","):
                self.i += 1
                if self.at("]"):
                    break
                objects.append(self.parse_object())
            self.take("]")
            obj.bindings[name] = Binding(name, line, objects=objects)
        else:
            start = self.i
            self.skip_expression()
            obj.bindings[name] = Binding(name, line, expr=self.t[start:self.i])
            self.scan_script(start, self.i)
            if self.at(";"):
                self.i += 1

    def skip_expression(self):
        """Skips a value: an expression, a block, or a statement such as "if (a) b()"."""
        if self.at("{"):
            self.skip_balanced()
            return
        if self.at("if") or self.at("for") or self.at("while"):
            keyword = self.take().value
            self.skip_balanced()
            self.skip_expression()
            if self.at(";") and keyword == "if" and self.at("else", 1):
                self.i += 1
            if keyword == "if" and self.at("else"):
                self.i += 1
                self.skip_expression()
            return
        depth = 0
        first = True
        while True:
            tok = self.peek()
            if tok is None:
                return
            if depth == 0 and not first:
                if tok.kind == "punct" and tok.value in (";", "}", ","):
                    return
                prev = self.t[self.i - 1]
                if tok.newline and tok.kind == "ident" and not (prev.kind == "punct" and prev.value in CONTINUES) \
                        and not (prev.kind == "ident" and prev.value in ("return", "typeof", "new", "in", "instanceof")):
                    return
            if tok.kind == "punct" and tok.value in "([{":
                depth += 1
            elif tok.kind == "punct" and tok.value in ")]}":
                depth -= 1
                if depth < 0:
                    self.error("unbalanced value")
            first = False
            self.i += 1

    def scan_script(self, start, end):
        for k in range(start, end - 3):
            a, dot, prop, eq = self.t[k:k + 4]
            if a.kind == "ident" and dot.value == "." and prop.kind == "ident" and eq.kind == "punct" \
                    and eq.value in ("=", "+=") and (k == 0 or self.t[k - 1].value != "."):
                self.assigned.append((a.value, prop.value, a.line))


def own_text(expr):
    """Whether a value's tokens are text written in the project itself: literals, translations of
    literal keys, and choices or sums of those."""
    tokens = list(expr)

    def parse_conditional(k):
        # Only the branches decide what is drawn; the condition may be anything.
        depth, j = 0, k
        while j < len(tokens):
            tok = tokens[j]
            if depth == 0 and tok.kind == "punct" and tok.value in (":", ")", "]", "}", ","):
                break
            if tok.kind == "punct" and tok.value in "([{":
                depth += 1
            elif tok.kind == "punct" and tok.value in ")]}":
                depth -= 1
            elif depth == 0 and tok.kind == "punct" and tok.value == "?":
                ok, j = parse_sum(j + 1)
                if not ok or j >= len(tokens) or tokens[j].value != ":":
                    return False, j
                return parse_conditional(j + 1)
            j += 1
        return parse_sum(k)

    def parse_sum(k):
        ok, k = parse_term(k)
        while ok and k < len(tokens) and tokens[k].kind == "punct" and tokens[k].value == "+":
            ok, k = parse_term(k + 1)
        return ok, k

    def parse_term(k):
        if k >= len(tokens):
            return False, k
        tok = tokens[k]
        if tok.kind in ("string", "number") or (tok.kind == "template" and not tok.substituted):
            return True, k + 1
        if tok.kind == "punct" and tok.value == "(":
            ok, k = parse_conditional(k + 1)
            return ok and k < len(tokens) and tokens[k].value == ")", k + 1
        for owner, call in OWN_TEXT_CALLS:
            head = [owner, ".", call] if owner else [call]
            if [t.value for t in tokens[k:k + len(head)]] == head and k + len(head) + 1 < len(tokens) \
                    and tokens[k + len(head)].value == "(" and tokens[k + len(head) + 1].kind == "string":
                j, depth = k + len(head), 0
                while j < len(tokens):
                    if tokens[j].value == "(" and tokens[j].kind == "punct":
                        depth += 1
                    elif tokens[j].value == ")" and tokens[j].kind == "punct":
                        depth -= 1
                        if depth == 0:
                            return True, j + 1
                    j += 1
                return False, j
        return False, k

    ok, end = parse_conditional(0)
    return ok and end == len(tokens)


class Checker:
    def __init__(self):
        self.files = {}  # path -> root object
        self.components = {}  # type name -> (root object, its file) of each file's component
        self.inline = {}  # file -> {name -> root object} of the components declared inside it
        self.assigned = {}  # path -> imperative writes
        self.file_of = {}  # id of each object -> its file
        self.findings = []

    def load(self, path):
        with open(path, encoding="utf-8") as f:
            parser = Parser(tokenize(f.read(), path), path)
        root = parser.parse_file()
        self.files[path] = root
        self.assigned[path] = parser.assigned
        self.components[os.path.splitext(os.path.basename(path))[0]] = (root, path)
        self.inline[path] = {name: inline for obj in root.all_objects() for name, inline in obj.inline.items()}
        for obj in root.all_objects():
            self.file_of[id(obj)] = path

    def base_of(self, type_name, path):
        if type_name in self.inline.get(path, {}):
            return self.inline[path][type_name], path
        return self.components.get(type_name, (None, None))

    def chain(self, obj):
        """The object and the roots of the components it is made from, nearest first, with the
        built-in type they all end at."""
        chain, seen = [obj], set()
        type_name, path = obj.type_name, self.file_of.get(id(obj))
        base, path = self.base_of(type_name, path)
        while base is not None and id(base) not in seen:
            seen.add(id(base))
            chain.append(base)
            type_name = base.type_name
            base, path = self.base_of(type_name, path)
        return chain, type_name.split(".")[-1]

    def bound(self, chain, name):
        for obj in chain:
            if name in obj.bindings:
                return obj.bindings[name]
        return None

    def unsafe_sinks(self, root):
        """Properties of a component that end in a text drawn with a guessed format."""
        ids = {obj.id: obj for obj in root.all_objects() if obj.id}
        sinks = set()
        for prop, (target_id, target_prop) in root.aliases.items():
            target = ids.get(target_id)
            if target is not None and self.guesses_format(target, target_prop):
                sinks.add(prop)
        return sinks

    def guesses_format(self, obj, prop):
        chain, base = self.chain(obj)
        if base in TEXT_TYPES and prop == "text":
            return not self.says_format(chain)
        if base in CONTROL_TYPES and prop == "text":
            return self.bound(chain, "contentItem") is None
        if base in TITLE_TYPES and prop == "title":
            return self.bound(chain, TITLE_TYPES[base]) is None
        if base not in TEXT_TYPES | CONTROL_TYPES | set(TITLE_TYPES):
            return prop in self.component_sinks(chain)
        return False

    def component_sinks(self, chain):
        sinks = set()
        for base in chain[1:]:
            sinks |= self.unsafe_sinks(base)
        return sinks

    def says_format(self, chain):
        binding = self.bound(chain, "textFormat")
        if binding is None or binding.expr is None:
            return False
        # An explicit guess is no better than the default one.
        return not any(tok.value == "AutoText" for tok in binding.expr)

    def report(self, path, line, what):
        self.findings.append((path, line, what))

    def check(self):
        for path, root in self.files.items():
            ids = {obj.id: obj for obj in root.all_objects() if obj.id}
            for obj in root.all_objects():
                for name, binding in obj.bindings.items():
                    if binding.expr is None or own_text(binding.expr):
                        continue
                    if name == "ToolTip.text":
                        self.report(path, binding.line, "a bound tool tip text is drawn with a guessed format")
                    elif self.guesses_format(obj, name):
                        self.report(path, binding.line, self.explain(obj, name))
                if obj.type_name == "ComboBox" and "delegate" not in obj.bindings and "model" in obj.bindings:
                    self.report(path, obj.line, "a combo box's default delegate draws its model's texts with a guessed format")
            for target_id, prop, line in self.assigned[path]:
                target = ids.get(target_id)
                if target is not None and self.guesses_format(target, prop):
                    self.report(path, line, f"'{target_id}.{prop}' is written with a guessed format")

    def explain(self, obj, name):
        _, base = self.chain(obj)
        if base in TEXT_TYPES:
            return f"{obj.type_name} shows a bound '{name}' without textFormat"
        if base in CONTROL_TYPES:
            return f"{obj.type_name} draws a bound '{name}' through its default label (give it a plain contentItem)"
        if base in TITLE_TYPES:
            return f"{obj.type_name} draws a bound '{name}' through its default {TITLE_TYPES[base]}"
        return f"{obj.type_name}'s '{name}' ends in a text without textFormat"


def qml_files(folders):
    for folder in folders:
        for dirpath, _, names in os.walk(folder):
            for name in sorted(names):
                if name.endswith(".qml"):
                    yield os.path.join(dirpath, name)


def main(argv):
    if len(argv) == 3 and argv[1] == "--planted":
        checker = Checker()
        checker.load(argv[2])
        checker.check()
        with open(argv[2], encoding="utf-8") as f:
            marked = {n for n, text in enumerate(f, 1) if text.rstrip().endswith("// unsafe")}
        found = {line for _, line, _ in checker.findings}
        for path, line, what in sorted(checker.findings):
            print(f"{path}:{line}: {what}")
        if found != marked:
            print(f"planted case: expected findings on lines {sorted(marked)}, got {sorted(found)}")
            return 1
        print(f"planted case: the {len(marked)} unsafe forms were found and the safe ones passed")
        return 0
    if len(argv) < 2:
        print(__doc__)
        return 2
    checker = Checker()
    try:
        for path in qml_files(argv[1:]):
            checker.load(path)
    except QmlError as e:
        print(f"cannot read: {e}")
        return 2
    checker.check()
    for path, line, what in sorted(checker.findings):
        print(f"{path}:{line}: {what}")
    print(f"{len(checker.files)} QML files, {len(checker.findings)} texts that could be drawn as markup")
    return 1 if checker.findings else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
