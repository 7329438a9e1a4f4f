#!/usr/bin/env python3
"""Generates the typed C++ binding of one fiscal document layout.

Input: a layout table (see ../layouts/*.layout): the binding's name, its
namespaces, root and reading conventions, then one line per element type with
its members in schema order. Output: <binding>.h with one class per element
type over the engine of ../engine, and <binding>_paths.h, which reads and
writes members by path text ("NFe/infNFe/det[0]/prod/cProd") through those
same classes.

Header lines:
  binding NAME                         the C++ namespace ne::xml::NAME (file NAME.layout)
  namespace ALIAS URI                  a namespace the members may name
  root TAG Type GETTER in ALIAS        the document element and its root getter
  absent-attribute create-empty|read-empty
                                       whether reading an absent attribute adds it
  empty-text-item read-empty|fail      reading a text-list item without text

Member notation in a type line (after "Type:"):
  name              text element
  @name             attribute
  name:Type         complex child
  name:Type@alias   complex child looked up in the namespace named alias
  name:Type[]       repeated child bound as a list of Type
  name:text[]       repeated simple element bound as a text list
  items tag:Type    the element is itself the list of its children `tag`
  items tag:text    ... of text children `tag`
A line that starts with blanks continues the type above it; '#' after a blank
starts a comment; "include FILE" reads a shared fragment (the signature types).
Accessors are named after the tags; a tag that is a C++ keyword gets a '_'
(compl_), setters are Set_<tag>.
"""
import argparse
import os
import re
import sys

CPP_KEYWORDS = {
    "alignas", "alignof", "and", "asm", "auto", "bool", "break", "case", "catch", "char", "class", "const",
    "constexpr", "continue", "default", "delete", "do", "double", "else", "enum", "explicit", "export",
    "extern", "false", "float", "for", "friend", "goto", "if", "inline", "int", "long", "mutable",
    "namespace", "new", "not", "operator", "or", "private", "protected", "public", "register", "return",
    "short", "signed", "sizeof", "static", "struct", "switch", "template", "this", "throw", "true", "try",
    "typedef", "typename", "union", "unsigned", "using", "virtual", "void", "volatile", "while", "xor",
    "and_eq", "bitand", "bitor", "compl", "not_eq", "or_eq", "xor_eq",
}
# Names of the engine's node operations, which a member must not hide.
NODE_OPERATIONS = {
    "IsNull", "DOMNode", "OwnerDocument", "NodeName", "LocalName", "Prefix", "NamespaceURI", "HasChildNodes",
    "IsTextElement", "Text", "SetText", "XML", "FindChild", "ChildNode", "ChildValue", "ChildElements",
    "ParentNode", "NextSibling", "PreviousSibling", "HasAttribute", "AttributeText", "SetAttribute",
    "BindRoot", "TextMember", "SetTextMember", "AttributeMember", "SetAttributeMember", "ChildMember",
}
LIST_OPERATIONS = {"Count", "Nodes", "Clear", "Delete", "Remove", "Items", "Add", "Insert"}
CONVENTIONS = {
    "absent-attribute": {"create-empty": "CreateEmpty", "read-empty": "ReadEmpty"},
    "empty-text-item": {"read-empty": "ReadEmpty", "fail": "Fail"},
}


class LayoutError(Exception):
    pass


class Member:
    def __init__(self, kind, name, type_name=None, ns_alias=None):
        self.kind = kind  # text, attribute, child, list, textlist
        self.name = name
        self.type_name = type_name
        self.ns_alias = ns_alias

    @property
    def cpp(self):
        """The C++ name of the member: its tag, with '_' after a C++ keyword (compl_)."""
        return self.name + "_" if self.name in CPP_KEYWORDS else self.name


class Type:
    def __init__(self, name, line):
        self.name = name
        self.line = line
        self.members = []
        self.items = None  # (tag, item type name or None for text)

    @property
    def interface(self):
        return "IXML" + self.name


class Layout:
    def __init__(self):
        self.binding = None
        self.namespaces = {}
        self.root = None  # (tag, type, getter, alias)
        self.conventions = {}
        self.types = {}
        self.order = []


def parse_member(token, where):
    m = re.fullmatch(r"@([A-Za-z_]\w*)", token)
    if m:
        return Member("attribute", m.group(1))
    m = re.fullmatch(r"([A-Za-z_]\w*)", token)
    if m:
        return Member("text", m.group(1))
    m = re.fullmatch(r"([A-Za-z_]\w*):text\[\]", token)
    if m:
        return Member("textlist", m.group(1))
    m = re.fullmatch(r"([A-Za-z_]\w*):([A-Za-z_]\w*)\[\]", token)
    if m:
        return Member("list", m.group(1), m.group(2))
    m = re.fullmatch(r"([A-Za-z_]\w*):([A-Za-z_]\w*)(?:@([A-Za-z_]\w*))?", token)
    if m:
        return Member("child", m.group(1), m.group(2), m.group(3))
    raise LayoutError(f"{where}: member notation not understood: {token}")


def read_lines(path, including):
    """The lines of a layout file with its includes expanded, each with its place."""
    real = os.path.realpath(path)
    if real in including:
        raise LayoutError(f"{path}: included in itself")
    with open(path, encoding="utf-8") as f:
        lines = f.read().splitlines()
    for number, raw in enumerate(lines, 1):
        words = raw.split()
        if len(words) == 2 and words[0] == "include" and not raw[0].isspace():
            yield from read_lines(os.path.join(os.path.dirname(path), words[1]), including | {real})
        else:
            yield f"{path}:{number}", raw


def parse(path):
    layout = Layout()
    current = None
    for where, raw in read_lines(path, set()):
        text = re.sub(r"(^|\s)#.*", "", raw).rstrip()  # a comment starts with a blank and '#'

        if not text.strip():
            continue
        if text[0].isspace():
            if current is None:
                raise LayoutError(f"{where}: continuation without a type")
            tokens = text.split()
        else:
            words = text.split()
            if words[0] == "include":
                raise LayoutError(f"{where}: include takes one file name")
            if words[0] == "binding":
                layout.binding = words[1]
                continue
            if words[0] == "namespace":
                layout.namespaces[words[1]] = words[2]
                continue
            if words[0] == "root":
                # root <tag> <Type> <getter> in <alias>
                if len(words) != 6 or words[4] != "in":
                    raise LayoutError(f"{where}: root <tag> <Type> <getter> in <namespace>")
                layout.root = (words[1], words[2], words[3], words[5])
                continue
            if words[0] in CONVENTIONS:
                values = CONVENTIONS[words[0]]
                if len(words) != 2 or words[1] not in values:
                    raise LayoutError(f"{where}: {words[0]} takes one of {', '.join(values)}")
                layout.conventions[words[0]] = values[words[1]]
                continue
            m = re.fullmatch(r"([A-Za-z_]\w*):(.*)", text)
            if not m:
                raise LayoutError(f"{where}: expected 'Type: members'")
            name = m.group(1)
            if name in layout.types:
                raise LayoutError(f"{where}: type {name} described twice")
            current = Type(name, where)
            layout.types[name] = current
            layout.order.append(name)
            tokens = m.group(2).split()
        i = 0
        while i < len(tokens):
            if tokens[i] == "items":
                if i + 1 >= len(tokens) or current.items:
                    raise LayoutError(f"{where}: 'items tag:Type' once per type")
                m = re.fullmatch(r"([A-Za-z_]\w*):([A-Za-z_]\w*)", tokens[i + 1])
                if not m:
                    raise LayoutError(f"{where}: items notation not understood: {tokens[i + 1]}")
                current.items = (m.group(1), None if m.group(2) == "text" else m.group(2))
                i += 2
                continue
            current.members.append(parse_member(tokens[i], where))
            i += 1
    check(layout, path)
    return layout


def check(layout, path):
    if not layout.binding or not layout.root:
        raise LayoutError(f"{path}: 'binding' and 'root' are required")
    tag, root_type, _, alias = layout.root
    if alias not in layout.namespaces:
        raise LayoutError(f"{path}: root namespace {alias} not declared")
    if root_type not in layout.types:
        raise LayoutError(f"{path}: root type {root_type} not described")
    for t in layout.types.values():
        seen = set()
        reserved = NODE_OPERATIONS | (LIST_OPERATIONS if t.items else set())
        for m in t.members:
            if m.name in seen:
                raise LayoutError(f"{t.line}: {t.name} has member {m.name} twice")
            seen.add(m.name)
            if m.name in reserved:
                raise LayoutError(f"{t.line}: member name {m.name} of {t.name} is reserved")
            if m.kind in ("child", "list") and m.type_name not in layout.types:
                raise LayoutError(f"{t.line}: {t.name}.{m.name} refers to undescribed type {m.type_name}")
            if m.ns_alias and m.ns_alias not in layout.namespaces:
                raise LayoutError(f"{t.line}: namespace {m.ns_alias} not declared")
        if t.items and t.items[1] and t.items[1] not in layout.types:
            raise LayoutError(f"{t.line}: items of {t.name} refer to undescribed type {t.items[1]}")
    reachable = set()

    def visit(name):
        if name in reachable:
            return
        reachable.add(name)
        t = layout.types[name]
        for m in t.members:
            if m.type_name:
                visit(m.type_name)
        if t.items and t.items[1]:
            visit(t.items[1])

    visit(root_type)
    unused = [n for n in layout.order if n not in reachable]
    if unused:
        raise LayoutError(f"{path}: types not reachable from the root: {', '.join(unused)}")


def list_type_name(m):
    if m.kind == "textlist":
        return f"IXML{m.name}List"
    return f"IXML{m.type_name}List"


def ns_constant(alias):
    return f"kNamespace_{alias}"


def preamble(source_name, comment, std_headers, headers):
    """The head of a generated header: where it comes from, what it is, its includes."""
    lines = [f"// Generated from {source_name} by gen_binding.py: edit the layout table, not this file."]
    lines += [f"// {line}" for line in comment]
    lines.append("#pragma once")
    lines += [f"#include <{h}>" for h in std_headers]
    lines.append("")
    lines += [f'#include "{h}"' for h in headers]
    return lines


def generate_header(layout, source_name):
    out = preamble(source_name, [], ["string", "string_view"], ["fiscal_xml/engine/node.h"])
    w = out.append
    w("")
    w(f"namespace ne::xml::{layout.binding} {{")
    w("")
    for alias, uri in layout.namespaces.items():
        w(f'inline constexpr std::string_view {ns_constant(alias)} = "{uri}";')
    absent = layout.conventions.get("absent-attribute", "CreateEmpty")
    empty_item = layout.conventions.get("empty-text-item", "ReadEmpty")
    w("inline constexpr ne::xml::Conventions kConventions{")
    w(f"    ne::xml::Conventions::AbsentAttribute::{absent},")
    w(f"    ne::xml::Conventions::EmptyTextItem::{empty_item},")
    w("};")
    tag, root_type, getter, alias = layout.root
    w(f'inline constexpr ne::xml::RootBinding kRootBinding{{"{tag}", {ns_constant(alias)}, &kConventions}};')
    w("")
    for name in layout.order:
        w(f"class {layout.types[name].interface};")
    w("")
    aliases = {}
    for name in layout.order:
        for m in layout.types[name].members:
            if m.kind in ("list", "textlist"):
                alias_name = list_type_name(m)
                target = "ne::xml::TextList" if m.kind == "textlist" else \
                    f"ne::xml::NodeList<{layout.types[m.type_name].interface}>"
                if aliases.setdefault(alias_name, target) != target:
                    raise LayoutError(f"list name {alias_name} used for two item kinds")
    for alias_name, target in aliases.items():
        w(f"using {alias_name} = {target};")
    w("")

    definitions = []
    d = definitions.append
    for name in layout.order:
        t = layout.types[name]
        cls = t.interface
        w(f"class {cls} : public ne::xml::Node {{")
        w("public:")
        w(f"    {cls}() = default;")
        w(f"    explicit {cls}(const ne::xml::Node& node) : Node(node) {{}}")
        setters = []
        for m in t.members:
            if m.kind in ("text", "attribute"):
                w(f"    std::string {m.cpp}() const;")
                setters.append(m)
                op = "TextMember" if m.kind == "text" else "AttributeMember"
                d(f'inline std::string {cls}::{m.cpp}() const {{ return {op}("{m.name}"); }}')
            elif m.kind == "child":
                child = layout.types[m.type_name].interface
                w(f"    {child} {m.cpp}() const;")
                ns = f", {ns_constant(m.ns_alias)}" if m.ns_alias else ""
                d(f'inline {child} {cls}::{m.cpp}() const {{ return {child}(ChildMember("{m.name}"{ns})); }}')
            else:
                lt = list_type_name(m)
                w(f"    {lt} {m.cpp}() const;")
                d(f'inline {lt} {cls}::{m.cpp}() const {{ return {lt}(*this, "{m.name}"); }}')
        if t.items:
            item_tag, item_type = t.items
            if item_type:
                item = layout.types[item_type].interface
                list_t = f"ne::xml::NodeList<{item}>"
            else:
                item = None
                list_t = "ne::xml::TextList"
            w(f"    // The element is the list of its \"{item_tag}\" children.")
            w("    int Count() const { return ItemList().Count(); }")
            w("    ne::xml::Node Nodes(int index) const { return ItemList().Nodes(index); }")
            w("    void Clear() const { ItemList().Clear(); }")
            w("    void Delete(int index) const { ItemList().Delete(index); }")
            w("    int Remove(const ne::xml::Node& node) const { return ItemList().Remove(node); }")
            if item:
                w(f"    {item} Items(int index) const;")
                w(f"    {item} Add() const;")
                w(f"    {item} Insert(int index) const;")
                d(f"inline {item} {cls}::Items(int index) const {{ return ItemList().Items(index); }}")
                d(f"inline {item} {cls}::Add() const {{ return ItemList().Add(); }}")
                d(f"inline {item} {cls}::Insert(int index) const {{ return ItemList().Insert(index); }}")
            else:
                w("    std::string Items(int index) const { return ItemList().Items(index); }")
                w("    ne::xml::Node Add(std::string_view text) const { return ItemList().Add(text); }")
                w("    ne::xml::Node Insert(int index, std::string_view text) const "
                  "{ return ItemList().Insert(index, text); }")
        for m in setters:
            w(f"    void Set_{m.name}(std::string_view value) const;")
            op = "SetTextMember" if m.kind == "text" else "SetAttributeMember"
            d(f'inline void {cls}::Set_{m.name}(std::string_view value) const {{ {op}("{m.name}", value); }}')
        if t.items:
            w("")
            w("private:")
            w(f"    {list_t} ItemList() const {{ return {list_t}(*this, \"{t.items[0]}\"); }}")
        w("};")
        w("")
    out.extend(definitions)
    w("")
    root_cls = layout.types[root_type].interface
    w(f"// The document element \"{tag}\" bound to this layout; fails with")
    w("// InterfaceNotSupportedError for a document of another root or namespace.")
    w(f"inline {root_cls} {getter}(ne::xml::Document& doc)")
    w("{")
    w(f"    return {root_cls}(ne::xml::Node::BindRoot(doc, kRootBinding));")
    w("}")
    w("")
    w(f"}} // namespace ne::xml::{layout.binding}")
    return "\n".join(out) + "\n"


def leaf_paths(layout):
    paths = []

    def walk(type_name, prefix, depth):
        if depth > 32:
            raise LayoutError(f"type {type_name} nests without end")
        t = layout.types[type_name]
        for m in t.members:
            here = f"{prefix}{m.name}"
            if m.kind in ("text", "attribute"):
                paths.append(here)
            elif m.kind == "textlist":
                paths.append(here + "[0]")
            elif m.kind == "child":
                walk(m.type_name, here + "/", depth + 1)
            else:
                walk(m.type_name, here + "[0]/", depth + 1)
        if t.items:
            here = f"{prefix}{t.items[0]}[0]"
            if t.items[1]:
                walk(t.items[1], here + "/", depth + 1)
            else:
                paths.append(here)

    walk(layout.root[1], "", 0)
    return paths


def generate_paths(layout, source_name):
    out = preamble(source_name,
                   ["Reads and writes members by path through the typed classes, for tests and",
                    'diagnostics: "NFe/infNFe/det[0]/prod/cProd", "det#" gives a list\'s count.'],
                   ["string", "vector"],
                   [f"fiscal_xml/{layout.binding}.h", "fiscal_xml/engine/member_path.h"])
    w = out.append
    w("")
    w(f"namespace ne::xml::{layout.binding}::paths {{")
    w("")
    for name in layout.order:
        w(f"std::string Visit(const {layout.types[name].interface}& node, ne::xml::MemberPath& path);")
    w("")
    for name in layout.order:
        t = layout.types[name]
        w(f"inline std::string Visit(const {t.interface}& node, ne::xml::MemberPath& path)")
        w("{")
        w(f'    const ne::xml::MemberPath::Step step = path.Next("{t.interface}");')
        for m in t.members:
            if m.kind in ("text", "attribute"):
                w(f'    if (step.name == "{m.name}")')
                w(f"        return path.Leaf(step, [&] {{ return node.{m.cpp}(); }},")
                w(f"                         [&](std::string_view v) {{ node.Set_{m.name}(v); }});")
            elif m.kind == "child":
                w(f'    if (step.name == "{m.name}")')
                w(f"        return path.Group(step, node.{m.cpp}(), [&](const auto& child) {{ return Visit(child, path); }});")
            elif m.kind == "list":
                w(f'    if (step.name == "{m.name}")')
                w(f"        return path.List(step, node.{m.cpp}(), [&](const auto& item) {{ return Visit(item, path); }});")
            else:
                w(f'    if (step.name == "{m.name}")')
                w(f"        return path.TextList(step, node.{m.cpp}());")
        if t.items:
            w(f'    if (step.name == "{t.items[0]}")')
            if t.items[1]:
                w("        return path.List(step, node, [&](const auto& item) { return Visit(item, path); });")
            else:
                w("        return path.TextList(step, node);")
        w(f'    return path.Unknown(step, "{t.interface}");')
        w("}")
        w("")
    root_cls = layout.types[layout.root[1]].interface
    w("// The member at `path` below the root, as text.")
    w(f"inline std::string Read(const {root_cls}& root, std::string_view path)")
    w("{")
    w("    ne::xml::MemberPath cursor(path);")
    w("    return Visit(root, cursor);")
    w("}")
    w("")
    w("// Sets the member at `path` (adding list items up to the index given).")
    w(f"inline void Write(const {root_cls}& root, std::string_view path, std::string_view value)")
    w("{")
    w("    ne::xml::MemberPath cursor(path, value);")
    w("    Visit(root, cursor);")
    w("}")
    w("")
    w("// Every text and attribute member of the layout, lists taken at their first item.")
    w("inline const std::vector<std::string>& AllLeafPaths()")
    w("{")
    w("    static const std::vector<std::string> paths = {")
    for p in leaf_paths(layout):
        w(f'        "{p}",')
    w("    };")
    w("    return paths;")
    w("}")
    w("")
    w(f"}} // namespace ne::xml::{layout.binding}::paths")
    return "\n".join(out) + "\n"


def write_if_changed(path, text):
    try:
        with open(path, encoding="utf-8") as f:
            if f.read() == text:
                return
    except FileNotFoundError:
        pass
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("layout")
    parser.add_argument("output_dir")
    args = parser.parse_args()
    try:
        layout = parse(args.layout)
        source = os.path.basename(args.layout)
        if source != layout.binding + ".layout":
            raise LayoutError(f"{args.layout}: the file of binding {layout.binding} is {layout.binding}.layout")
        header = generate_header(layout, source)
        paths = generate_paths(layout, source)
    except LayoutError as e:
        print(f"gen_binding: {e}", file=sys.stderr)
        return 1
    os.makedirs(args.output_dir, exist_ok=True)
    write_if_changed(os.path.join(args.output_dir, f"{layout.binding}.h"), header)
    write_if_changed(os.path.join(args.output_dir, f"{layout.binding}_paths.h"), paths)
    return 0


if __name__ == "__main__":
    sys.exit(main())
