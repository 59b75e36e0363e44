// Dumps every user table of an Access file, as read by the npm package
// mdb-reader, one cell per line:  table TAB row TAB column TAB value
// value: null | b:true | b:false | n:<number> | s:<hex of UTF-8> | d:<ms since 1970>
// Usage: node dump_mdb_reader.mjs FILE [EVERY]   (EVERY: dump every n-th row only)
import MDBReader from "mdb-reader";
import { readFileSync } from "fs";

const file = process.argv[2];
const every = Number(process.argv[3] ?? 1);
const reader = new MDBReader(readFileSync(file));
const out = [];
const pw = reader.getPassword();
out.push(`#password\t${pw === null ? "null" : "s:" + Buffer.from(pw, "utf8").toString("hex")}`);
const hex = (s) => Buffer.from(s, "utf8").toString("hex");
for (const name of reader.getTableNames()) {
  const table = reader.getTable(name);
  const columns = table.getColumnNames();
  const rows = table.getData();
  out.push(`#table\t${hex(name)}\t${rows.length}\t${columns.map(hex).join(",")}`);
  rows.forEach((row, r) => {
    if (r % every !== 0) return;
    for (const c of columns) {
      const v = row[c];
      let t;
      if (v === null || v === undefined) t = "null";
      else if (typeof v === "boolean") t = "b:" + v;
      else if (typeof v === "number") t = "n:" + String(v);
      else if (typeof v === "string") t = "s:" + hex(v);
      else if (v instanceof Date) t = "d:" + v.getTime();
      else t = "?:" + String(v);
      out.push(`${hex(name)}\t${r}\t${hex(c)}\t${t}`);
    }
  });
}
process.stdout.write(out.join("\n") + "\n");
