"""The Python module over quodex-convert --serve, against the command line's own files."""

import os
import subprocess
import sys
import threading
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import fixtures  # noqa: E402
import quodex  # noqa: E402


class ModuleTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = fixtures.temporary_folder()
        cls.docs = os.path.join(cls.tmp.name, "docs")
        os.mkdir(cls.docs)
        cls.paths = fixtures.write_documents(cls.docs)
        # The command line's files, a run for each document (two of them
        # share a stem): what the module must give, byte for byte.
        cls.expected = os.path.join(cls.tmp.name, "expected")
        cls.files = {}
        for path in cls.paths:
            folder = os.path.join(cls.expected, os.path.basename(path))
            subprocess.run([fixtures.CONVERT, "--to", "text,markdown", "--output-dir", folder, "-j", "1", "--", path],
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            for name, data in fixtures.tree(folder).items():
                cls.files[(os.path.basename(path), os.path.splitext(name)[1])] = data

    @classmethod
    def tearDownClass(cls):
        cls.tmp.cleanup()

    def expected_text(self, path, form):
        data = self.files.get((os.path.basename(path), ".md" if form == "markdown" else ".txt"))
        return None if data is None else data.decode("utf-8")

    def test_convert_gives_the_files_text(self):
        for form in ("text", "markdown"):
            for path in ("one-page.pdf", "three-pages.pdf", "paragraphs.docx", "rich.html", "rich.docx"):
                path = os.path.join(self.docs, path)
                with self.subTest(path=path, form=form):
                    self.assertEqual(quodex.convert(path, to=form, program=fixtures.CONVERT),
                                     self.expected_text(path, form))

    def test_failure_raises_with_the_reason(self):
        with self.assertRaises(quodex.ConversionError) as caught:
            quodex.convert(os.path.join(self.docs, "copy-forbidden.pdf"), program=fixtures.CONVERT)
        self.assertEqual(caught.exception.reason, "the PDF forbids copying its text")
        with self.assertRaises(quodex.ConversionError) as caught:
            quodex.convert(os.path.join(self.docs, "no-such.pdf"), program=fixtures.CONVERT)
        self.assertEqual(caught.exception.reason, "no such file or folder")

    def test_converter_map_yields_every_document(self):
        with quodex.Converter(jobs=3, program=fixtures.CONVERT, to="markdown") as converter:
            # A generator: the paths are taken as the answers come.
            results = list(converter.map(p for p in self.paths * 3))
            self.assertEqual(len(results), 3 * len(self.paths))
            self.assertEqual(sorted(r.input for r in results), sorted(self.paths * 3))
            for result in results:
                expected = self.expected_text(result.input, "markdown")
                if expected is None:
                    self.assertFalse(result.ok, result)
                    self.assertTrue(result.reason)
                else:
                    self.assertTrue(result.ok, result)
                    self.assertEqual(result.text, expected)
            # Still usable after map, from several threads at once.
            texts = {}

            def one(path):
                texts[path] = converter.convert(path, to="text")

            threads = [threading.Thread(target=one, args=(p,)) for p in self.paths if p.endswith(".docx")]
            for t in threads:
                t.start()
            for t in threads:
                t.join()
            for path, text in texts.items():
                self.assertEqual(text, self.expected_text(path, "text"))

    def test_request_options_reach_the_worker(self):
        path = os.path.join(self.docs, "three-pages.pdf")
        with quodex.Converter(program=fixtures.CONVERT) as converter:
            plain = converter.convert(path)
            reflowed = converter.convert(path, reflow=True, headers_footers="drop")
            self.assertEqual(plain, self.expected_text(path, "text"))
            self.assertNotEqual(reflowed, plain)
            with self.assertRaises(quodex.ConversionError) as caught:
                converter.convert(path, ocr="sometimes")
            self.assertIn("ocr", caught.exception.reason)

    def test_elements_and_chunks(self):
        path = os.path.join(self.docs, "paragraphs.docx")
        elements = quodex.elements(path, program=fixtures.CONVERT)
        self.assertEqual(elements[0]["type"], "document")
        self.assertTrue(any(e["type"] == "paragraph" for e in elements[1:]))
        chunks = quodex.chunks(path, program=fixtures.CONVERT)
        self.assertTrue(chunks)
        ids = {e["id"] for e in elements[1:]}
        for chunk in chunks:
            self.assertLessEqual(set(chunk["elements"]), ids)
            self.assertEqual(chunk["characters"], len(chunk["text"]))

    def test_program_is_found_or_named(self):
        with self.assertRaises(FileNotFoundError):
            quodex.Converter(program=os.path.join(self.tmp.name, "no-such-program"))
        saved = dict(os.environ)
        try:
            os.environ["QUODEX_CONVERT"] = fixtures.CONVERT
            self.assertEqual(quodex.find_program(), fixtures.CONVERT)
            self.assertEqual(quodex.convert(os.path.join(self.docs, "one-page.pdf")),
                             self.expected_text("one-page.pdf", "text"))
        finally:
            os.environ.clear()
            os.environ.update(saved)

    def test_worker_that_dies_fails_the_waiting(self):
        converter = quodex.Converter(program=fixtures.CONVERT)
        converter._process.kill()
        result = converter.result(os.path.join(self.docs, "one-page.pdf"))
        self.assertFalse(result.ok)
        self.assertIn("worker ended", result.reason)
        converter.close()


if __name__ == "__main__":
    fixtures.require_tools()
    unittest.main()
