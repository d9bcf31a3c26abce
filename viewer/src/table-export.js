// The element table written as a file: CSV in the form a Spanish spreadsheet opens directly
// (semicolons, since the decimal comma is taken; UTF-8 with its mark), and XLSX through ExcelJS,
// loaded only when a workbook is asked for. Both hold exactly the texts the table shows.

const quote = (text) => {
  const s = String(text ?? "");
  return /[";\r\n]/.test(s) ? `"${s.replace(/"/g, '""')}"` : s;
};

// `header` is a list of texts, `rows` a list of lists of texts.
export function toCsv(header, rows) {
  return "\uFEFF" + [header, ...rows].map((cells) => cells.map(quote).join(";")).join("\r\n") + "\r\n";
}

export async function toXlsx(header, rows) {
  const { default: ExcelJS } = await import("exceljs");
  const workbook = new ExcelJS.Workbook();
  const sheet = workbook.addWorksheet("Elementos");
  sheet.addRow(header);
  sheet.getRow(1).font = { bold: true };
  for (const cells of rows) sheet.addRow(cells.map((c) => String(c ?? "")));
  sheet.columns.forEach((column, i) => {
    column.width = Math.min(
      60,
      Math.max(10, ...[header, ...rows.slice(0, 200)].map((r) => String(r[i] ?? "").length + 2)),
    );
  });
  return new Uint8Array(await workbook.xlsx.writeBuffer());
}

// Hands the bytes to the browser's downloads, as a link with a file name would.
export function download(bytes, name, type) {
  const url = URL.createObjectURL(new Blob([bytes], { type }));
  const link = document.createElement("a");
  link.href = url;
  link.download = name;
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(url), 60000);
}
