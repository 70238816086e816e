"""Converting a folder on a Dask cluster: one quodex-convert per Dask worker.

>>> from distributed import Client
>>> from quodex.dask import convert_folder
>>> with Client("scheduler:8786") as client:
...     table = convert_folder(client, "/shared/corpus", output_dir="/shared/text", to="markdown")
>>> sum(row["status"] == "created" for row in table)

The documents are shared out as ``--shard K/N`` shares them (by their path
below the folder), share K on the K-th worker, so that each worker runs one
``quodex-convert`` over its share of the folder, every share in parallel.
Every worker must see the folder (and the output folder) at the same path.
The table is a list of dicts, one per document and form, with the members of
``quodex-convert --json`` and ``shard``: ready for ``pandas.DataFrame(table)``.
"""

import json
import subprocess
import uuid

from . import find_program

__all__ = ["convert_folder", "convert_share"]


def convert_share(folder, k, n, output_dir=None, to="text", jobs=None, program=None, extra_args=()):
    """Share k of n of a folder converted by one quodex-convert: its --json rows."""
    command = [find_program(program), "--json", "--shard", "%d/%d" % (k, n), "--to",
               to if isinstance(to, str) else ",".join(to)]
    if output_dir:
        command += ["--output-dir", str(output_dir)]
    if jobs:
        command += ["-j", str(int(jobs))]
    command += list(extra_args) + ["--", str(folder)]
    run = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    if run.returncode not in (0, 1):  # 1: some documents failed, each says why
        raise RuntimeError("quodex-convert failed (%d): %s" % (run.returncode, run.stderr.decode("utf-8", "replace")))
    rows = []
    for line in run.stdout.decode("utf-8").splitlines():
        if line.strip():
            row = json.loads(line)
            row["shard"] = k
            rows.append(row)
    return rows


def convert_folder(client, folder, output_dir=None, to="text", jobs=None, program=None, extra_args=()):
    """The folder converted on the client's cluster, a share for each worker.

    Returns the table of every document's rows, in the order of the shares.
    """
    workers = sorted(client.scheduler_info()["workers"])
    if not workers:
        raise RuntimeError("the Dask cluster has no workers")
    n = len(workers)
    run_id = uuid.uuid4().hex
    futures = [client.submit(convert_share, folder, k, n, output_dir, to, jobs, program, tuple(extra_args),
                             workers=[address], allow_other_workers=False, pure=False, key="quodex-share-%d-of-%d-%s" % (k, n, run_id))
               for k, address in enumerate(workers, start=1)]
    table = []
    for rows in client.gather(futures):
        table.extend(rows)
    return table
