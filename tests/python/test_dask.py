"""The Dask recipe: a folder converted on a local cluster of two worker
processes gives, file for file and byte for byte, what one quodex-convert gives."""

import json
import os
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import fixtures  # noqa: E402

try:
    from distributed import Client, LocalCluster
except ImportError:  # pragma: no cover
    Client = None

import quodex.dask  # noqa: E402


class DaskTest(unittest.TestCase):
    def test_cluster_run_equals_one_run(self):
        with fixtures.temporary_folder() as tmp:
            docs = os.path.join(tmp, "docs")
            os.makedirs(os.path.join(docs, "sub", "deeper"))
            paths = fixtures.write_documents(docs)
            # More documents, in folders, for both shares to have some.
            for i, path in enumerate(paths):
                for folder in ("sub", os.path.join("sub", "deeper")):
                    target = os.path.join(docs, folder, "%d-%s" % (i, os.path.basename(path)))
                    with open(path, "rb") as src, open(target, "wb") as dst:
                        dst.write(src.read())
            single = os.path.join(tmp, "single")
            run = subprocess.run([fixtures.CONVERT, "--json", "--to", "text,markdown", "--output-dir", single, "-j", "2",
                                  "--", docs], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
            rows = [json.loads(line) for line in run.stdout.decode("utf-8").splitlines()]
            shared = os.path.join(tmp, "cluster")
            with LocalCluster(n_workers=2, threads_per_worker=1, processes=True, dashboard_address=None,
                              host="127.0.0.1") as cluster, Client(cluster) as client:
                table = quodex.dask.convert_folder(client, docs, output_dir=shared, to="text,markdown", jobs=1,
                                                   program=fixtures.CONVERT)
            expected = fixtures.tree(single)
            got = fixtures.tree(shared)
            self.assertGreater(len(expected), 20)
            self.assertEqual(sorted(got), sorted(expected))
            for name in expected:
                self.assertEqual(got[name], expected[name], name)

            # The table: the one run's rows, each document's from one share.
            def key(row, root):
                output = row["output"] and os.path.relpath(row["output"], root)
                return (row["input"], output, row["status"], row["reason"], row["kind"])

            self.assertEqual(sorted(key(row, shared) for row in table), sorted(key(row, single) for row in rows))
            self.assertEqual({row["shard"] for row in table}, {1, 2})
            shares = {}
            for row in table:
                shares.setdefault(row["input"], set()).add(row["shard"])
            self.assertTrue(all(len(s) == 1 for s in shares.values()))


if __name__ == "__main__":
    fixtures.require_tools()
    if Client is None:
        print("python3-distributed is not installed")
        sys.exit(77)
    unittest.main()
