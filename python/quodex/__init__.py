"""Quodex from Python: documents converted by a ``quodex-convert --serve`` worker.

>>> import quodex
>>> markdown = quodex.convert("paper.pdf", to="markdown")
>>> with quodex.Converter(jobs=4) as converter:
...     for result in converter.map(paths):
...         print(result.input, result.ok, len(result.text or ""))

The program is found by the ``program`` argument, else the ``QUODEX_CONVERT``
environment variable, else ``quodex-convert`` on ``PATH``. Standard library only.
"""

import atexit
import itertools
import json
import os
import queue
import shutil
import subprocess
import threading

__all__ = ["convert", "elements", "chunks", "Converter", "ConversionError", "Result", "find_program"]


class ConversionError(Exception):
    """A document that could not be converted; ``reason`` says why."""

    def __init__(self, path, reason):
        super().__init__("%s: %s" % (path, reason))
        self.path = path
        self.reason = reason


class Result:
    """One document's answer: ``ok``, ``text`` (the first form's) or ``reason``."""

    __slots__ = ("input", "ok", "outputs", "reason", "note", "kind", "pages", "answer")

    def __init__(self, answer):
        self.answer = answer
        self.input = answer.get("input")
        self.ok = answer.get("status") == "created"
        self.outputs = answer.get("outputs") or {}
        self.reason = answer.get("reason")
        self.note = answer.get("note")
        self.kind = answer.get("kind")
        self.pages = answer.get("pages")

    @property
    def text(self):
        """The first form's output, or None when the document failed."""
        if not self.ok or not self.outputs:
            return None
        return next(iter(self.outputs.values()))

    def __repr__(self):
        return "Result(%r, ok=%r%s)" % (self.input, self.ok, "" if self.ok else ", reason=%r" % self.reason)


def find_program(program=None):
    """The quodex-convert to run: the argument, $QUODEX_CONVERT, or PATH's."""
    program = program or os.environ.get("QUODEX_CONVERT") or "quodex-convert"
    if os.sep in program or (os.altsep and os.altsep in program):
        if os.access(program, os.X_OK):
            return program
    else:
        found = shutil.which(program)
        if found:
            return found
    raise FileNotFoundError("quodex-convert not found (%s): install Quodex, or name it with "
                            "program= or QUODEX_CONVERT" % program)


_FORMS_WITHOUT_SUPPORT = ("elements", "chunks")


def _forms(to):
    if isinstance(to, str):
        return [f for f in to.split(",") if f]
    return list(to)


class Converter:
    """A worker process converting up to ``jobs`` documents at a time.

    Use it as a context manager, or call close(). Safe from several threads.
    """

    def __init__(self, jobs=None, program=None, to="text", ocr=None, ocr_lang=None, headers_footers=None,
                 reflow=False, time_limit=None, extra_args=()):
        command = [find_program(program), "--serve"]
        if jobs:
            command += ["-j", str(int(jobs))]
        if time_limit:
            command += ["--time-limit", str(int(time_limit))]
        self._defaults = {}
        if ocr:
            self._defaults["ocr"] = ocr
        if ocr_lang:
            self._defaults["ocr-lang"] = ocr_lang
        if headers_footers:
            self._defaults["headers-footers"] = headers_footers
        if reflow:
            self._defaults["reflow"] = True
        self._to = _forms(to)
        command += list(extra_args)
        self._process = subprocess.Popen(command, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                         stderr=subprocess.DEVNULL, bufsize=0)
        self._ids = itertools.count(1)
        self._lock = threading.Lock()  # the worker's standard input
        self._waiting = {}  # id -> queue for its answer
        self._waiting_lock = threading.Lock()
        self._closed = False
        self._reader = threading.Thread(target=self._read_answers, name="quodex-answers", daemon=True)
        self._reader.start()

    # The worker's answers, handed to whoever waits for each id.
    def _read_answers(self):
        for line in self._process.stdout:
            try:
                answer = json.loads(line)
            except ValueError:
                continue
            with self._waiting_lock:
                box = self._waiting.pop(answer.get("id"), None)
            if box is not None:
                box.put(answer)
        # The worker is gone: nobody waits for an answer that cannot come.
        with self._waiting_lock:
            boxes, self._waiting = list(self._waiting.values()), {}
        for box in boxes:
            box.put(None)

    def _send(self, path, to, options, box):
        request = dict(self._defaults)
        request.update(options or {})
        request_id = next(self._ids)
        if isinstance(box, _Forward):
            box.request_id = request_id
        request.update({"id": request_id, "input": os.fspath(path), "to": _forms(to) if to else self._to,
                        "stdout": True})
        with self._waiting_lock:
            if self._closed:
                raise ValueError("the converter is closed")
            self._waiting[request_id] = box
        data = (json.dumps(request) + "\n").encode("utf-8")
        try:
            with self._lock:
                self._process.stdin.write(data)
                self._process.stdin.flush()
        except (BrokenPipeError, OSError):
            with self._waiting_lock:
                self._waiting.pop(request_id, None)
            box.put(None)
        return request_id

    @staticmethod
    def _result(path, answer):
        if answer is None:
            return Result({"input": os.fspath(path), "status": "failed", "reason": "the quodex-convert worker ended"})
        return Result(answer)

    def result(self, path, to=None, **options):
        """The Result of one document (never raises for the document's failure)."""
        box = queue.Queue(1)
        self._send(path, to, _option_names(options), box)
        return self._result(path, box.get())

    def convert(self, path, to=None, **options):
        """The text of one document in the form ``to`` (default: the converter's)."""
        result = self.result(path, to, **options)
        if not result.ok:
            raise ConversionError(os.fspath(path), _explain(result.reason, to or self._to))
        return result.text

    def map(self, paths, to=None, **options):
        """Results of many documents, each as soon as it is done (any order).

        Only a few more than ``jobs`` requests are in flight at a time, so a
        long or endless iterable of paths is fine.
        """
        answers = queue.Queue()
        in_flight = {}
        window = 64
        options = _option_names(options)
        paths = iter(paths)
        exhausted = False
        while True:
            while not exhausted and len(in_flight) < window:
                try:
                    path = next(paths)
                except StopIteration:
                    exhausted = True
                    break
                request_id = self._send(path, to, options, _Forward(answers))
                in_flight[request_id] = path
            if not in_flight:
                return
            request_id, answer = answers.get()
            path = in_flight.pop(request_id)
            yield self._result(path, answer)

    def elements(self, path, **options):
        """The document's elements (``--to elements``), as a list of dicts."""
        return _parse_json_records(self.convert(path, to="elements", **options))

    def chunks(self, path, **options):
        """The document's chunks (``--to chunks``), as a list of dicts."""
        return _parse_json_records(self.convert(path, to="chunks", **options))

    def close(self):
        """Ends the worker once the requests sent are answered."""
        with self._waiting_lock:
            if self._closed:
                return
            self._closed = True
        try:
            self._process.stdin.close()
        except OSError:
            pass
        self._process.wait()
        self._reader.join()
        self._process.stdout.close()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
        return False

    def __del__(self):
        try:
            self.close()
        except Exception:
            pass


class _Forward:
    """An answer's box that forwards it, with its id, to a shared queue."""

    def __init__(self, into):
        self.into = into
        self.request_id = None

    def put(self, answer):
        self.into.put((self.request_id if answer is None else answer.get("id"), answer))


def _option_names(options):
    # Python's names for the request's members: headers_footers -> headers-footers.
    return {key.replace("_", "-"): value for key, value in options.items()}


def _explain(reason, to):
    forms = _forms(to) if to else []
    for form in _FORMS_WITHOUT_SUPPORT:
        if form in forms and reason and "unknown output form" in reason:
            return "%s (this quodex-convert has no --to %s yet)" % (reason, form)
    return reason


def _parse_json_records(text):
    text = text.strip()
    if not text:
        return []
    if text.startswith("["):
        return json.loads(text)
    return [json.loads(line) for line in text.splitlines() if line.strip()]


_shared = None
_shared_lock = threading.Lock()


def _converter():
    global _shared
    with _shared_lock:
        if _shared is None or _shared._closed:
            _shared = Converter(jobs=1)
        return _shared


@atexit.register
def _close_shared():
    if _shared is not None:
        _shared.close()


def convert(path, to="text", program=None, **options):
    """The text of one document in the form ``to`` ("text" or "markdown").

    Raises ConversionError with the reason when the document cannot be read.
    Without ``program`` a worker is kept for later calls in this process.
    """
    if program:
        with Converter(jobs=1, program=program) as converter:
            return converter.convert(path, to=to, **options)
    return _converter().convert(path, to=to, **options)


def elements(path, program=None, **options):
    """The document's elements (``--to elements``), as a list of dicts."""
    return _parse_json_records(convert(path, to="elements", program=program, **options))


def chunks(path, program=None, **options):
    """The document's chunks (``--to chunks``), as a list of dicts."""
    return _parse_json_records(convert(path, to="chunks", program=program, **options))
