// XML reader benchmark: indexes a language-bundle-shaped document of 50 MiB
// (characters) in one pass and prints the time and the heap allocations the
// index took, then the same for building the whole tree.
//
//   build/bin/vireo-xml-bench [--mib N] [--runs N]
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

#include "utility/xml_document.h"
#include "utility/xml_parser.h"

namespace {

std::atomic<unsigned long long> allocations{0};
std::atomic<unsigned long long> allocatedBytes{0};

struct Counted {
  unsigned long long count, bytes;
};

Counted counted() { return {allocations.load(), allocatedBytes.load()}; }

// A StringBundle with as many String children as fit in `characters`:
// Chinese and Latin texts, attributes and references, as bundles have them.
std::wstring makeDocument(size_t characters) {
  std::wstring text = L"\uFEFF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<StringBundle ver=\"100\">\r\n";
  text.reserve(characters + 256);
  for (size_t i = 0; text.size() < characters; ++i) {
    text += L"  <String id=\"text_" + std::to_wstring(i) + L"\">已阅读并同意 &lt;u #666666&gt;许可协议&lt;/u&gt; "
            L"item " + std::to_wstring(i) + L"</String>\r\n";
  }
  text += L"</StringBundle>\r\n";
  return text;
}

double secondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

void* operator new(std::size_t size) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  allocatedBytes.fetch_add(size, std::memory_order_relaxed);
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

int main(int argc, char** argv) {
  size_t mib = 50;
  int runs = 3;
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string flag = argv[i];
    if (flag == "--mib") mib = std::strtoul(argv[i + 1], nullptr, 10);
    if (flag == "--runs") runs = std::atoi(argv[i + 1]);
  }
  std::wstring text = makeDocument(mib << 20);
  std::printf("document: %zu characters (%.1f MiB of characters)\n", text.size(),
              text.size() / 1048576.0);

  for (int run = 1; run <= runs; ++run) {
    utility::XmlParser parser;
    Counted before = counted();
    auto start = std::chrono::steady_clock::now();
    bool ok = parser.load(text);
    double seconds = secondsSince(start);
    Counted after = counted();
    std::printf("index run %d: %s, %.3f s (%.0f MiB/s of characters), %u records, capacity %zu, "
                "%llu allocations (%.1f MiB, the copy of the text included)\n",
                run, ok ? "well formed" : "refused", seconds, text.size() / 1048576.0 / seconds,
                parser.recordCount(), parser.indexCapacity(), after.count - before.count,
                (after.bytes - before.bytes) / 1048576.0);
  }

  utility::XmlDocument document;
  Counted before = counted();
  auto start = std::chrono::steady_clock::now();
  bool ok = document.parse(text);
  double seconds = secondsSince(start);
  Counted after = counted();
  std::printf("tree: %s, %d children, %.3f s, %llu allocations\n", ok ? "built" : "refused",
              ok ? document.getRoot()->getChildCount() : 0, seconds, after.count - before.count);
  return ok ? 0 : 1;
}
