"""Writes the files a content generator makes, or with --check compares
them with what is committed. Shared by the generators whose output is a
dictionary of repository paths ("data/...", "/" separated) to bytes."""
import os


def write_or_check(root, files, generator, check):
    """Writes every file below root (folders made as needed), or with check
    lists the files that differ from a fresh run. Returns the exit code:
    0, or 1 with one line naming the differing files."""
    differing = []
    for name, data in sorted(files.items()):
        path = os.path.join(root, *name.split("/"))
        if check:
            try:
                with open(path, "rb") as f:
                    if f.read() != data:
                        differing.append(name)
            except OSError:
                differing.append(name)
            continue
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)
    if differing:
        print("differs from a fresh run of tools/%s: %s" % (generator, ", ".join(differing)))
        return 1
    return 0
