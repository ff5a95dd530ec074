#!/usr/bin/python3
"""Checks an OOXML package with readers we did not write.

usage: check_package.py PACKAGE SCHEMA_DIR

- Python's zipfile opens it and every entry reads back;
- every XML part is well-formed;
- every entry has a content type (an Override or a Default of its extension);
- every Override names an entry; every internal relationship target exists;
- parts that a schema covers are valid (xmllint --nonet --schema);
- for a word-processing package, python-docx reads the core properties,
  which are printed as JSON on the last line.
Exit status 0 when everything holds; the problems are printed otherwise.
"""
import json
import os
import posixpath
import subprocess
import sys
import tempfile
import zipfile
import xml.etree.ElementTree as ET

CT = "{http://schemas.openxmlformats.org/package/2006/content-types}"
REL = "{http://schemas.openxmlformats.org/package/2006/relationships}"

SCHEMAS = {
    "[Content_Types].xml": "opc-xsd/opc-contentTypes.xsd",
    "word/document.xml": "wml.xsd",
    "xl/workbook.xml": "sml.xsd",
    "ppt/presentation.xml": "pml.xsd",
}
HERE = os.path.dirname(os.path.abspath(__file__))

# The core-properties schema imports the Dublin Core schemas from the web;
# this wrapper imports local stand-ins first, so that it compiles offline.
CORE_WRAPPER = """<?xml version="1.0" encoding="UTF-8"?>
<xs:schema xmlns:xs="http://www.w3.org/2001/XMLSchema" targetNamespace="urn:local:core-wrapper">
  <xs:import namespace="http://www.w3.org/XML/1998/namespace" schemaLocation="{schemas}/xml.xsd"/>
  <xs:import namespace="http://purl.org/dc/elements/1.1/" schemaLocation="{here}/schemas/dc.xsd"/>
  <xs:import namespace="http://purl.org/dc/terms/" schemaLocation="{here}/schemas/dcterms.xsd"/>
  <xs:import namespace="http://schemas.openxmlformats.org/package/2006/metadata/core-properties"
             schemaLocation="{schemas}/opc-xsd/opc-coreProperties.xsd"/>
</xs:schema>
"""


def schema_for(name, schema_dir, tmp):
    if name.endswith(".rels"):
        return os.path.join(schema_dir, "opc-xsd/opc-relationships.xsd")
    if name == "docProps/core.xml":
        path = os.path.join(tmp, "core-wrapper.xsd")
        with open(path, "w") as f:
            f.write(CORE_WRAPPER.format(schemas=os.path.abspath(schema_dir), here=HERE))
        return path
    if name in SCHEMAS:
        return os.path.join(schema_dir, SCHEMAS[name])
    return None


def main():
    package, schema_dir = sys.argv[1], sys.argv[2]
    problems = []
    with zipfile.ZipFile(package) as z:
        bad = z.testzip()
        if bad:
            problems.append("corrupt entry " + bad)
        names = [n for n in z.namelist() if not n.endswith("/")]
        parts = {n: z.read(n) for n in names}

    trees = {}
    for name, data in parts.items():
        if name.endswith(".xml") or name.endswith(".rels"):
            try:
                trees[name] = ET.fromstring(data)
            except ET.ParseError as e:
                problems.append("not well-formed: %s: %s" % (name, e))

    types = trees.get("[Content_Types].xml")
    if types is None:
        problems.append("no [Content_Types].xml")
    else:
        defaults = {}
        overrides = {}
        for e in types:
            if e.tag == CT + "Default":
                ext = e.get("Extension").lower()
                if ext in defaults:
                    problems.append("two Defaults for " + ext)
                defaults[ext] = e.get("ContentType")
            elif e.tag == CT + "Override":
                overrides[e.get("PartName")] = e.get("ContentType")
        for name in names:
            if name == "[Content_Types].xml":
                continue
            ext = name.rsplit(".", 1)[-1].lower()
            if "/" + name not in overrides and ext not in defaults:
                problems.append("no content type for " + name)
        for part in overrides:
            if part.lstrip("/") not in parts:
                problems.append("Override names no part: " + part)

    for name, tree in trees.items():
        if not name.endswith(".rels"):
            continue
        folder = posixpath.dirname(posixpath.dirname(name))
        ids = set()
        for r in tree:
            rid = r.get("Id")
            if rid in ids:
                problems.append("duplicate Id %s in %s" % (rid, name))
            ids.add(rid)
            if r.get("TargetMode") == "External":
                continue
            target = posixpath.normpath(posixpath.join(folder, r.get("Target")))
            if target.lstrip("/") not in parts:
                problems.append("%s: %s -> missing %s" % (name, rid, target))

    with tempfile.TemporaryDirectory() as tmp:
        for name, data in parts.items():
            schema = schema_for(name, schema_dir, tmp)
            if not schema:
                continue
            path = os.path.join(tmp, name.replace("/", "_"))
            with open(path, "wb") as f:
                f.write(data)
            result = subprocess.run(
                ["xmllint", "--noout", "--nonet", "--schema", schema, path],
                capture_output=True, text=True)
            if result.returncode != 0:
                problems.append("invalid %s: %s" % (name, result.stderr.strip()))

    core = {}
    if "word/document.xml" in parts and not problems:
        import docx
        try:
            props = docx.Document(package).core_properties
        except Exception as e:  # the reader refused the package
            problems.append("python-docx: %r" % e)
            props = None
    if "word/document.xml" in parts and not problems:
        core = {
            "title": props.title,
            "subject": props.subject,
            "author": props.author,
            "keywords": props.keywords,
            "comments": props.comments,
            "created": props.created.isoformat() if props.created else None,
            "modified": props.modified.isoformat() if props.modified else None,
        }

    for p in problems:
        print(p)
    print(json.dumps(core, sort_keys=True))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
