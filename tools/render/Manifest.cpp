/*
 * Writes the batch manifest as CSV and reads it back. manifestText writes the header, then each
 * row's eight fields through csvField, in the map's order (sorted by output). readManifest splits
 * the text with splitCsv and checks that the first record, joined again, equals the header. It
 * then merges the rows, keyed by output, into a copy and commits the copy only when every record
 * passes. splitCsv reads back the quoting that csvField writes.
 */
#include "tools/render/Manifest.h"

#include <vector>

namespace norva::tools::render {
namespace {

// A field as CSV writes it: quoted when it holds a comma, a quote or a line break.
std::string csvField(const std::string& text) {
  // Text with none of these characters stays bare, so "12.345000" is written as is.
  if (text.find_first_of(",\"\r\n") == std::string::npos)
    return text;
  std::string quoted = "\"";
  for (const char c : text) {
    // A quote inside the text is doubled, so a"b becomes "a""b".
    if (c == '"')
      quoted += '"';
    quoted += c;
  }
  return quoted + "\"";
}

// Splits CSV text into records of fields; false when a quoted field does not end.
bool splitCsv(const std::string& text, std::vector<std::vector<std::string>>& records) {
  std::vector<std::string> record;
  std::string field;
  // A quote opens a quoted field only at the field's start; in the middle of unquoted text it is
  // kept as an ordinary character.
  bool quoted = false, fieldStarted = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quoted) {
      // Inside quotes, a doubled quote stands for one quote; the extra ++i consumes the second
      // quote.
      if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
        field += '"';
        ++i;
      } else if (c == '"') {
        // After the closing quote, any characters up to the next comma are appended unquoted, so
        // "ab"c reads as abc.
        quoted = false;
      } else {
        field += c;
      }
    } else if (c == '"' && !fieldStarted) {
      quoted = fieldStarted = true;
    } else if (c == ',') {
      record.push_back(std::move(field));
      field.clear();
      fieldStarted = false;
    } else if (c == '\n' || c == '\r') {
      // CR LF counts as one line break, so text with CR LF line endings gives no empty record
      // between lines.
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
        ++i;
      record.push_back(std::move(field));
      records.push_back(std::move(record));
      record.clear();
      field.clear();
      fieldStarted = false;
    } else {
      field += c;
      fieldStarted = true;
    }
  }
  if (quoted)
    return false;
  // A last record without a final line break is still kept, so "a,b" gives one record {a, b}; text
  // ending in a break adds nothing more.
  if (fieldStarted || !record.empty()) {
    record.push_back(std::move(field));
    records.push_back(std::move(record));
  }
  return true;
}

constexpr std::size_t kColumns = 8;

} // namespace

const char* manifestHeader() {
  return "file,output,length_s,peak_dbfs,render_s,preset,settings,version";
}

std::string manifestText(const Manifest& manifest) {
  std::string text = std::string(manifestHeader()) + "\n";
  for (const auto& [output, row] : manifest) {
    for (const auto* field : {&row.file, &row.output, &row.length, &row.peak, &row.renderTime,
                              &row.preset, &row.settings, &row.version}) {
      if (field != &row.file)
        text += ',';
      text += csvField(*field);
    }
    text += '\n';
  }
  return text;
}

std::string readManifest(const std::string& text, Manifest& manifest) {
  std::vector<std::vector<std::string>> records;
  if (!splitCsv(text, records))
    return "a quoted field does not end";
  // Empty text succeeds and leaves `manifest` as it was.
  if (records.empty())
    return {};
  std::string header;
  for (std::size_t i = 0; i < records.front().size(); ++i)
    header += (i > 0 ? "," : "") + records.front()[i];
  if (header != manifestHeader())
    return "its first line is not '" + std::string(manifestHeader()) + "'";
  // Rows are merged into a copy, so an error in any record leaves the caller's manifest untouched.
  Manifest read = manifest;
  for (std::size_t line = 1; line < records.size(); ++line) {
    auto& fields = records[line];
    // A blank line reaches here as one record holding one empty field.
    if (fields.size() == 1 && fields.front().empty())
      continue; // an empty line
    // The output field is the map key, so it must not be empty; line + 1 counts the header as
    // record 1.
    if (fields.size() != kColumns || fields[1].empty())
      return "record " + std::to_string(line + 1) + " does not have the " +
             std::to_string(kColumns) + " fields of the first line";
    ManifestRow row{fields[0], fields[1], fields[2], fields[3],
                    fields[4], fields[5], fields[6], fields[7]};
    // A row replaces an existing row with the same output, or an earlier row of this text.
    read[row.output] = std::move(row);
  }
  manifest = std::move(read);
  return {};
}

} // namespace norva::tools::render
