#!/usr/bin/env python3
"""Reference figures for the store benchmark: Python's json module on the same data files.

Usage: reference_store.py DIR SIZE...   (reads DIR/data_SIZE.json, written by bench_store)
Prints one line per size and, last, a JSON object with the median seconds of json.dumps (and
whether its text is the same as Nimbrel's writer's).
       reference_store.py --loads FILE REPEATS
       reference_store.py --dumps FILE REPEATS
Prints only the median seconds of json.loads of FILE's text, or of json.dumps of its value: one
round of an interleaved comparison.
"""
import json
import statistics
import sys
import time


def median_seconds(action, repeats):
    times = []
    for _ in range(repeats):
        start = time.perf_counter()
        action()
        times.append(time.perf_counter() - start)
    return statistics.median(times)


def main():
    if sys.argv[1] in ("--loads", "--dumps"):
        with open(sys.argv[2], encoding="utf-8", newline="") as f:
            text = f.read()
        if sys.argv[1] == "--loads":
            action = lambda: json.loads(text)
        else:
            data = json.loads(text)
            action = lambda: json.dumps(data, indent=2, ensure_ascii=False)
        print(median_seconds(action, int(sys.argv[3])))
        return
    folder, sizes = sys.argv[1], sys.argv[2:]
    figures = {"dumps": {}, "same_bytes": {}}
    for size in sizes:
        with open(f"{folder}/data_{size}.json", encoding="utf-8", newline="") as f:
            text = f.read()
        repeats = 5 if int(size) >= 10000 else 20
        data = json.loads(text)
        dumps = median_seconds(lambda: json.dumps(data, indent=2, ensure_ascii=False), repeats)
        same = json.dumps(data, indent=2, ensure_ascii=False) == text
        figures["dumps"][size] = dumps
        figures["same_bytes"][size] = same
        print(f"python {size:>6} prompts, {len(text.encode()) / 1e6:6.2f} MB: "
              f"json.dumps {dumps * 1e3:8.2f} ms, "
              f"same bytes as Nimbrel's writer: {'yes' if same else 'NO'}")
    print(json.dumps(figures))


if __name__ == "__main__":
    main()
