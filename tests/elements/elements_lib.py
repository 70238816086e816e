"""What the elements and chunks tests share: reading the forms' files, the
schema check, and the elements written back as Markdown's words."""
import json
import re
import subprocess

NOTE_REF = re.compile(r"\[\^[^\]\s]*\]:?")
LINK_TARGET = re.compile(r"\]\((?:<(?:\\.|[^>])*>|[^)\s]*)\)")
WORD = re.compile(r"[^\W_]+")


def read_lines(path):
    with open(path, encoding="utf-8") as f:
        return [json.loads(line) for line in f if line.strip()]


def validator(schema_path):
    import jsonschema
    with open(schema_path, encoding="utf-8") as f:
        schema = json.load(f)
    cls = jsonschema.validators.validator_for(schema)
    cls.check_schema(schema)
    return cls(schema)


def decimal_label(label):
    l = label.strip()
    if len(l) < 2 or len(l) > 10 or l[-1] not in ".)":
        return None
    n = l[:-1]
    return n if n.isdigit() and n.isascii() else None


def is_bullet(label):
    l = label.strip()
    return not l or (len(l) == 1 and not l.isalnum())


def elements_words(elements):
    """The words of the elements in reading order, as the Markdown form
    writes them."""
    words = []
    for e in elements:
        t = e.get("type")
        parts = []
        if t == "list_item":
            number = decimal_label(e["label"])
            if number is not None:
                parts.append(number)
            elif e["ordered"] and not is_bullet(e["label"]):
                parts.append(e["label"])
            parts.append(e["text"])
        elif t == "table":
            for row in e["rows"]:
                parts.extend(row)
        elif t == "sheet":
            parts.append(e.get("name") or "")
        elif t in ("slide", "page_break", "document"):
            continue
        else:
            parts.append(e.get("text", ""))
        for p in parts:
            words.extend(WORD.findall(p))
    return words


EMPHASIS = re.compile(r"(?<!\\)(?:\*+|\[|\])")


def markdown_words(text):
    """The words of the Markdown form: its marks (emphasis, a link's
    brackets and target, a note's reference) join the words on either side
    as the text has them."""
    text = NOTE_REF.sub(" ", text)
    text = LINK_TARGET.sub("]", text)
    text = EMPHASIS.sub("", text)
    text = text.replace("<br>", " ")
    return WORD.findall(text)


def first_difference(a, b):
    for i, (x, y) in enumerate(zip(a, b)):
        if x != y:
            return i
    return min(len(a), len(b)) if len(a) != len(b) else -1


def convert(program, args, env=None):
    return subprocess.run([program] + args, stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=env)
