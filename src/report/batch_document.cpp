#include "report/batch_document.h"

#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>

#include <cstdint>
#include <cstdio>

#include "utility/ustring.h"

namespace report {
namespace {

// The UTF-8 copy is a local, so the Value is built with the allocator, which makes rapidjson copy
// the bytes into the document before the local goes away.
rapidjson::Value jsonText(const std::wstring& text, rapidjson::Document::AllocatorType& allocator) {
  const std::string utf8 = utility::ustring::wideToUtf8(text);
  return rapidjson::Value(utf8.c_str(), static_cast<rapidjson::SizeType>(utf8.size()), allocator);
}

rapidjson::Value commonProperties(const BatchIdentity& identity,
                                  rapidjson::Document::AllocatorType& allocator) {
  rapidjson::Value properties(rapidjson::kObjectType);
  // The version and the pcid are each written under two property names, so the object holds five
  // members before the filler runs.
  properties.AddMember("zud_version", jsonText(identity.version, allocator), allocator);
  properties.AddMember("downloader_version", jsonText(identity.version, allocator), allocator);
  properties.AddMember("zud_mac", jsonText(identity.pcid, allocator), allocator);
  properties.AddMember("device_id", jsonText(identity.pcid, allocator), allocator);
  properties.AddMember("openid", jsonText(identity.openid, allocator), allocator);
  return properties;
}

rapidjson::Value eventObject(const EventRecord& record, const BatchIdentity& identity,
                             const std::wstring& eventId,
                             rapidjson::Document::AllocatorType& allocator) {
  rapidjson::Value event(rapidjson::kObjectType);
  event.AddMember("appId", 1, allocator);
  event.AddMember("eventId", jsonText(eventId, allocator), allocator);
  event.AddMember("eventKey", jsonText(record.key, allocator), allocator);
  event.AddMember("timestamp", rapidjson::Value(static_cast<std::uint64_t>(record.time)),
                  allocator);
  rapidjson::Value properties = commonProperties(identity, allocator);
  if (record.filler) record.filler(properties, allocator);
  // AddMember moves the properties object into the event, leaving the local value null.
  event.AddMember("properties", properties, allocator);
  return event;
}

}  // namespace

std::string buildBatchDocument(const std::list<EventRecord>& records, const BatchIdentity& identity,
                               const EventIdSource& newEventId) {
  rapidjson::Document document(rapidjson::kArrayType);
  auto& allocator = document.GetAllocator();
  for (const EventRecord& record : records) {
    document.PushBack(eventObject(record, identity, newEventId(), allocator), allocator);
  }
  rapidjson::StringBuffer text;
  rapidjson::PrettyWriter<rapidjson::StringBuffer> writer(text);
  document.Accept(writer);
  return std::string(text.GetString(), text.GetSize());
}

std::string asciiJson(const std::string& utf8Json) {
  std::string out;
  out.reserve(utf8Json.size());
  const std::wstring wide = utility::ustring::utf8ToWide(utf8Json);
  char escape[16];
  auto append = [&](unsigned unit) {
    std::snprintf(escape, sizeof escape, "\\u%04x", unit);
    out += escape;
  };
  for (wchar_t c : wide) {
    const auto code = static_cast<std::uint32_t>(c);
    if (code < 0x80) {
      out += static_cast<char>(code);
    } else if (code < 0x10000) {
      append(code);
    } else {
      append(0xD800 + ((code - 0x10000) >> 10));
      append(0xDC00 + ((code - 0x10000) & 0x3FF));
    }
  }
  return out;
}

}  // namespace report
