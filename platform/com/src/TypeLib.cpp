/*
 * Decodes a binary type library, taken from a named section of a 64-bit ELF file or given as
 * bytes, and serves it through ITypeLib and ITypeInfo objects. The decoder builds plain data
 * structures in one pass and rejects truncated input or trailing bytes. A TypeLib owns that data;
 * each TypeInfo is an index into it and holds a reference to its TypeLib, so the data outlives
 * every type info handed out. TYPEATTR, FUNCDESC and TLIBATTR are heap copies that callers return
 * through the matching release methods.
 */
#include "com/TypeLib.h"

#include <elf.h>
#include <fcntl.h>
#include <strings.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <vector>

#include "com/Registry.h"

namespace com {
namespace {

// Raised by every Counted constructor and lowered by its destructor; liveTypeLibObjects reports
// it.
std::atomic<long> liveObjects{0};

// ---- The decoded library ---------------------------------------------------

struct ParamData {
  std::string name;
  ELEMDESC desc;
};

struct FunctionData {
  std::string name;
  MEMBERID id;
  INVOKEKIND kind;
  std::vector<ParamData> params;
  // A FUNCDESC points into this array, so it must stay unchanged while the TypeLib lives.
  std::vector<ELEMDESC> elements;  // the params' descriptions side by side, for FUNCDESC
};

struct TypeData {
  TYPEKIND kind = TKIND_INTERFACE;
  std::string name;
  GUID guid;
  uint16_t flags = 0;
  // Count of functions ahead of this type's own in its function table, added into the offsets and
  // table size reported.
  uint16_t baseFunctions = 0;
  std::vector<FunctionData> functions;
  IID defaultInterface{};  // classes
};

struct LibraryData {
  std::string name, helpString;
  GUID libid;
  uint16_t major, minor;
  std::vector<TypeData> types;
};

// Reads the format in order: a four-byte tag, the library header, interfaces with their functions
// and parameters, then classes. Integers are little-endian and strings are a 16-bit length
// followed by that many bytes. Each read checks bounds, so short input yields nullopt.
class Decoder {
 public:
  explicit Decoder(std::span<const uint8_t> bytes) : bytes_(bytes) {}

  std::optional<LibraryData> library() {
    LibraryData lib;
    if (!magic() || !text(lib.name) || !guid(lib.libid) || !u16(lib.major) || !u16(lib.minor) ||
        !text(lib.helpString))
      return std::nullopt;
    uint16_t interfaces;
    if (!u16(interfaces)) return std::nullopt;
    for (uint16_t i = 0; i < interfaces; ++i) {
      TypeData t;
      t.kind = TKIND_INTERFACE;
      std::string baseName;
      uint16_t functions;
      if (!text(t.name) || !guid(t.guid) || !u16(t.flags) || !text(baseName) || !u16(t.baseFunctions) ||
          !u16(functions))
        return std::nullopt;
      for (uint16_t f = 0; f < functions; ++f) {
        FunctionData fn;
        uint32_t id;
        uint16_t kind, params;
        if (!text(fn.name) || !u32(id) || !u16(kind) || !u16(params)) return std::nullopt;
        fn.id = static_cast<MEMBERID>(id);
        fn.kind = static_cast<INVOKEKIND>(kind);
        for (uint16_t p = 0; p < params; ++p) {
          ParamData pd;
          if (!text(pd.name) || !u16(pd.desc.vt) || !u16(pd.desc.wParamFlags)) return std::nullopt;
          fn.elements.push_back(pd.desc);
          fn.params.push_back(std::move(pd));
        }
        t.functions.push_back(std::move(fn));
      }
      lib.types.push_back(std::move(t));
    }
    uint16_t classes;
    if (!u16(classes)) return std::nullopt;
    for (uint16_t c = 0; c < classes; ++c) {
      TypeData t;
      t.kind = TKIND_COCLASS;
      if (!text(t.name) || !guid(t.guid) || !u16(t.flags) || !guid(t.defaultInterface)) return std::nullopt;
      lib.types.push_back(std::move(t));
    }
    if (at_ != bytes_.size()) return std::nullopt;  // trailing bytes: not what the encoder wrote
    return lib;
  }

 private:
  bool take(size_t n) {
    // Compares the remaining length with n instead of adding to at_, so a huge n cannot overflow.
    if (bytes_.size() - at_ < n) return false;
    at_ += n;
    return true;
  }
  // Called first, so after take(4) the tag is the first four bytes.
  bool magic() { return take(4) && std::memcmp(bytes_.data(), "CTL1", 4) == 0; }
  bool u16(uint16_t& v) {
    if (!take(2)) return false;
    // Little-endian: bytes 0x34 then 0x12 give 0x1234.
    v = static_cast<uint16_t>(bytes_[at_ - 2] | bytes_[at_ - 1] << 8);
    return true;
  }
  bool u32(uint32_t& v) {
    uint16_t lo, hi;
    if (!u16(lo) || !u16(hi)) return false;
    // Low half first: halves 0x5678 then 0x1234 give 0x12345678.
    v = lo | static_cast<uint32_t>(hi) << 16;
    return true;
  }
  bool text(std::string& s) {
    uint16_t n;
    if (!u16(n) || !take(n)) return false;
    s.assign(reinterpret_cast<const char*>(bytes_.data() + at_ - n), n);
    return true;
  }
  bool guid(GUID& g) {
    // Data1, Data2 and Data3 are little-endian integers; Data4 is copied as eight raw bytes.
    if (!u32(g.Data1) || !u16(g.Data2) || !u16(g.Data3) || !take(8)) return false;
    std::memcpy(g.Data4, bytes_.data() + at_ - 8, 8);
    return true;
  }

  std::span<const uint8_t> bytes_;
  size_t at_ = 0;
};

// Case-insensitive; a null name never matches.
bool sameName(const std::string& a, const char* b) { return b && strcasecmp(a.c_str(), b) == 0; }

// A null destination means the caller did not ask for that string, which is not an error.
HRESULT putText(BSTR* out, const std::string& s) {
  if (!out) return S_OK;
  *out = SysAllocStringLen(s.data(), static_cast<uint32_t>(s.size()));
  return *out ? S_OK : E_OUTOFMEMORY;
}

// ---- The objects -------------------------------------------------------------

// What the type library's objects share: one interface besides IUnknown,
// a reference count, and their count among the live objects.
template <class Interface>
class Counted : public Interface {
 public:
  explicit Counted(const IID& iid) : iid_(iid) { ++liveObjects; }

  // Answers IUnknown and the one interface given at construction, both with the same pointer.
  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (!object) return E_POINTER;
    if (iid == IID_IUnknown || iid == iid_) {
      *object = static_cast<Interface*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  uint32_t AddRef() override { return ++references_; }
  // The object deletes itself when the count reaches zero; left comes from the decrement, so no
  // member is read after the delete.
  uint32_t Release() override {
    const uint32_t left = --references_;
    if (left == 0) delete this;
    return left;
  }

 protected:
  // Protected so that objects are destroyed only through Release.
  virtual ~Counted() { --liveObjects; }

 private:
  const IID iid_;
  // Starts at one, the reference handed to the creator, so a new object needs no extra AddRef.
  std::atomic<uint32_t> references_{1};
};

class TypeLib;

class TypeInfo final : public Counted<ITypeInfo> {
 public:
  TypeInfo(TypeLib* lib, uint32_t index);

  // A class reports one implemented interface and an interface none. The table size counts
  // inherited functions; e.g. 7 base and 2 own functions give 9 pointers, 72 bytes on a 64-bit
  // build.
  HRESULT GetTypeAttr(TYPEATTR** attr) override {
    if (!attr) return E_POINTER;
    const TypeData& t = type();
    *attr = new (std::nothrow) TYPEATTR{t.guid, t.kind, static_cast<uint16_t>(t.functions.size()),
                                        static_cast<uint16_t>(t.kind == TKIND_COCLASS ? 1 : 0),
                                        static_cast<uint16_t>((t.baseFunctions + t.functions.size()) * sizeof(void*)),
                                        t.flags};
    return *attr ? S_OK : E_OUTOFMEMORY;
  }
  void ReleaseTypeAttr(TYPEATTR* attr) override { delete attr; }

  HRESULT GetFuncDesc(uint32_t index, FUNCDESC** desc) override {
    if (!desc) return E_POINTER;
    *desc = nullptr;
    const TypeData& t = type();
    if (index >= t.functions.size()) return TYPE_E_ELEMENTNOTFOUND;
    // The descriptor points at the function's elements array instead of copying it, so it stays
    // valid only while the TypeLib lives. Each function is described as returning HRESULT.
    const FunctionData& f = t.functions[index];
    *desc = new (std::nothrow) FUNCDESC{f.id,
                                        f.kind,
                                        static_cast<int16_t>(f.params.size()),
                                        0,
                                        static_cast<int16_t>((t.baseFunctions + index) * sizeof(void*)),
                                        f.elements.data(),
                                        {VT_HRESULT, 0}};
    return *desc ? S_OK : E_OUTOFMEMORY;
  }
  void ReleaseFuncDesc(FUNCDESC* desc) override { delete desc; }

  // Writes the function name, then its parameter names, stopping at maxNames; count tells how many
  // the caller now owns, including when an allocation fails partway.
  HRESULT GetNames(MEMBERID id, BSTR* names, uint32_t maxNames, uint32_t* count) override {
    if (!names || !count) return E_POINTER;
    *count = 0;
    const FunctionData* f = function(id);
    if (!f) return TYPE_E_ELEMENTNOTFOUND;
    std::vector<const std::string*> all{&f->name};
    for (const ParamData& p : f->params) all.push_back(&p.name);
    for (const std::string* name : all) {
      if (*count == maxNames) break;
      if (failed(putText(&names[*count], *name))) return E_OUTOFMEMORY;
      ++*count;
    }
    return S_OK;
  }

  // The first name picks a function case-insensitively, and the last match wins when names repeat.
  // Later names map to zero-based parameter positions; an unknown one stays DISPID_UNKNOWN and
  // makes the result DISP_E_UNKNOWNNAME, while known ids are still filled in.
  HRESULT GetIDsOfNames(char** names, uint32_t count, MEMBERID* ids) override {
    if (!names || !ids) return E_POINTER;
    if (count == 0) return E_INVALIDARG;
    for (uint32_t i = 0; i < count; ++i) ids[i] = DISPID_UNKNOWN;
    const FunctionData* f = nullptr;
    for (const FunctionData& candidate : type().functions)
      if (sameName(candidate.name, names[0])) f = &candidate;
    if (!f) return DISP_E_UNKNOWNNAME;
    ids[0] = f->id;
    HRESULT hr = S_OK;
    for (uint32_t i = 1; i < count; ++i) {
      for (size_t p = 0; p < f->params.size(); ++p)
        if (sameName(f->params[p].name, names[i])) ids[i] = static_cast<MEMBERID>(p);
      if (ids[i] == DISPID_UNKNOWN) hr = DISP_E_UNKNOWNNAME;
    }
    return hr;
  }

  HRESULT GetDocumentation(MEMBERID id, BSTR* name, BSTR* docString) override;

  // Only a class has an implemented interface, and only at index 0.
  HRESULT GetImplementedInterface(uint32_t index, IID* iid) override {
    if (!iid) return E_POINTER;
    const TypeData& t = type();
    if (t.kind != TKIND_COCLASS || index != 0) return TYPE_E_ELEMENTNOTFOUND;
    *iid = t.defaultInterface;
    return S_OK;
  }

  HRESULT GetContainingTypeLib(ITypeLib** lib, uint32_t* index) override;

 private:
  ~TypeInfo() override;
  const TypeData& type() const;
  const FunctionData* function(MEMBERID id) const {
    for (const FunctionData& f : type().functions)
      if (f.id == id) return &f;
    return nullptr;
  }

  TypeLib* lib_;
  uint32_t index_;
};

class TypeLib final : public Counted<ITypeLib> {
 public:
  // The data is not changed after construction, so type infos read it in place.
  explicit TypeLib(LibraryData data) : Counted(IID_ITypeLib), data_(std::move(data)) {}

  const LibraryData& data() const { return data_; }

  uint32_t GetTypeInfoCount() override { return static_cast<uint32_t>(data_.types.size()); }

  HRESULT GetTypeInfo(uint32_t index, ITypeInfo** info) override {
    if (!info) return E_POINTER;
    *info = nullptr;
    if (index >= data_.types.size()) return TYPE_E_ELEMENTNOTFOUND;
    *info = new (std::nothrow) TypeInfo(this, index);
    return *info ? S_OK : E_OUTOFMEMORY;
  }

  HRESULT GetTypeInfoType(uint32_t index, TYPEKIND* kind) override {
    if (!kind) return E_POINTER;
    if (index >= data_.types.size()) return TYPE_E_ELEMENTNOTFOUND;
    *kind = data_.types[index].kind;
    return S_OK;
  }

  // Linear search over types by GUID; the first match wins.
  HRESULT GetTypeInfoOfGuid(REFGUID guid, ITypeInfo** info) override {
    if (!info) return E_POINTER;
    *info = nullptr;
    for (uint32_t i = 0; i < data_.types.size(); ++i)
      if (data_.types[i].guid == guid) return GetTypeInfo(i, info);
    return TYPE_E_ELEMENTNOTFOUND;
  }

  HRESULT GetLibAttr(TLIBATTR** attr) override {
    if (!attr) return E_POINTER;
    *attr = new (std::nothrow) TLIBATTR{data_.libid, 0, data_.major, data_.minor};
    return *attr ? S_OK : E_OUTOFMEMORY;
  }
  void ReleaseTLibAttr(TLIBATTR* attr) override { delete attr; }

  // Index -1 asks for the library itself, its name and help string; a type index gives only the
  // type's name and leaves docString null.
  HRESULT GetDocumentation(int32_t index, BSTR* name, BSTR* docString) override {
    if (name) *name = nullptr;
    if (docString) *docString = nullptr;
    if (index == -1) {
      if (failed(putText(name, data_.name))) return E_OUTOFMEMORY;
      return putText(docString, data_.helpString);
    }
    if (index < 0 || static_cast<size_t>(index) >= data_.types.size()) return TYPE_E_ELEMENTNOTFOUND;
    return putText(name, data_.types[static_cast<size_t>(index)].name);
  }

 private:
  LibraryData data_;
};

// A type info keeps its library, and with it the data it reads.
TypeInfo::TypeInfo(TypeLib* lib, uint32_t index) : Counted(IID_ITypeInfo), lib_(lib), index_(index) {
  // The reference keeps the TypeLib, and so the data type() reads, alive until the destructor
  // drops it.
  lib_->AddRef();
}
TypeInfo::~TypeInfo() { lib_->Release(); }
const TypeData& TypeInfo::type() const { return lib_->data().types[index_]; }

HRESULT TypeInfo::GetDocumentation(MEMBERID id, BSTR* name, BSTR* docString) {
  if (name) *name = nullptr;
  if (docString) *docString = nullptr;
  // MEMBERID_NIL asks for the type's own name; other ids look up a function.
  if (id == MEMBERID_NIL) return putText(name, type().name);
  const FunctionData* f = function(id);
  if (!f) return TYPE_E_ELEMENTNOTFOUND;
  return putText(name, f->name);
}

HRESULT TypeInfo::GetContainingTypeLib(ITypeLib** lib, uint32_t* index) {
  if (!lib) return E_POINTER;
  // The caller receives a new reference to the library.
  lib_->AddRef();
  *lib = lib_;
  if (index) *index = index_;
  return S_OK;
}

// ---- The resource in a library file ------------------------------------------

bool readAt(int fd, uint64_t offset, void* into, size_t size) {
  // Loops because pread may return fewer bytes than asked; end of file or an error gives false.
  auto* out = static_cast<uint8_t*>(into);
  while (size > 0) {
    const ssize_t n = ::pread(fd, out, size, static_cast<off_t>(offset));
    if (n <= 0) return false;
    out += n;
    offset += static_cast<uint64_t>(n);
    size -= static_cast<size_t>(n);
  }
  return true;
}

// The bytes of the named section of a 64-bit ELF file, without loading it.
std::optional<std::vector<uint8_t>> elfSection(const std::string& path, const char* name) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::optional<std::vector<uint8_t>> found;
  Elf64_Ehdr header{};
  std::vector<Elf64_Shdr> sections;
  // Only little-endian 64-bit ELF with the expected section header size and a valid name table
  // index is read; anything else finds nothing.
  if (readAt(fd, 0, &header, sizeof header) && std::memcmp(header.e_ident, ELFMAG, SELFMAG) == 0 &&
      header.e_ident[EI_CLASS] == ELFCLASS64 && header.e_ident[EI_DATA] == ELFDATA2LSB &&
      header.e_shentsize == sizeof(Elf64_Shdr) && header.e_shstrndx < header.e_shnum) {
    sections.resize(header.e_shnum);
    if (!readAt(fd, header.e_shoff, sections.data(), sections.size() * sizeof(Elf64_Shdr))) sections.clear();
  }
  if (!sections.empty()) {
    const Elf64_Shdr& names = sections[header.e_shstrndx];
    // One extra zero byte ensures each name read from the table ends, even if the table's last
    // string is unterminated.
    std::vector<char> table(names.sh_size + 1, '\0');
    // Name tables of 16 MiB or more are refused, bounding the allocation a malformed file can
    // cause.
    if (names.sh_size < (1u << 24) && readAt(fd, names.sh_offset, table.data(), names.sh_size)) {
      for (const Elf64_Shdr& s : sections) {
        // Only data sections with a name inside the table and no more than 16 MiB are considered;
        // the first with a matching name ends the search even if its read fails.
        if (s.sh_type != SHT_PROGBITS || s.sh_name >= names.sh_size || s.sh_size > (1u << 24)) continue;
        if (std::strcmp(table.data() + s.sh_name, name) != 0) continue;
        std::vector<uint8_t> bytes(s.sh_size);
        if (readAt(fd, s.sh_offset, bytes.data(), bytes.size())) found = std::move(bytes);
        break;
      }
    }
  }
  ::close(fd);
  return found;
}

}  // namespace

long liveTypeLibObjects() { return liveObjects; }

// Decodes from memory; the new TypeLib carries the one reference handed to the caller.
HRESULT CreateTypeLib(std::span<const uint8_t> bytes, ITypeLib** lib) {
  if (!lib) return E_POINTER;
  *lib = nullptr;
  std::optional<LibraryData> data = Decoder(bytes).library();
  if (!data) return TYPE_E_INVDATAREAD;
  *lib = new (std::nothrow) TypeLib(std::move(*data));
  return *lib ? S_OK : E_OUTOFMEMORY;
}

HRESULT LoadTypeLib(const std::string& path, ITypeLib** lib) {
  if (!lib) return E_POINTER;
  *lib = nullptr;
  // Reads the section from the file without loading it as a library, so none of its code runs.
  const std::optional<std::vector<uint8_t>> bytes = elfSection(path, COM_TYPELIB_SECTION);
  if (!bytes) return TYPE_E_CANTLOADLIBRARY;
  return CreateTypeLib(*bytes, lib);
}

// The registry must list the same major version and at least the requested minor; e.g. registered
// 2.3 serves a request for 2.1 but not 2.4 or 3.0. The locale is ignored.
HRESULT LoadRegTypeLib(REFGUID libid, uint16_t major, uint16_t minor, LCID, ITypeLib** lib) {
  if (!lib) return E_POINTER;
  *lib = nullptr;
  const registry::File f = registry::File::load(registry::path());
  const registry::Section* s = f.find(registry::typeLibSectionName(libid));
  const std::string* version = s ? s->value("Version") : nullptr;
  const std::string* path = s ? s->value("Path") : nullptr;
  unsigned registeredMajor = 0, registeredMinor = 0;
  if (!version || !path || std::sscanf(version->c_str(), "%u.%u", &registeredMajor, &registeredMinor) != 2 ||
      registeredMajor != major || registeredMinor < minor)
    return TYPE_E_LIBNOTREGISTERED;
  ITypeLib* loaded = nullptr;
  const HRESULT hr = LoadTypeLib(*path, &loaded);
  if (failed(hr)) return hr;
  // The file must hold the library the registry names.
  TLIBATTR* attr = nullptr;
  // Applies the same version rule to what the file itself declares, since the registry entry and
  // the file can disagree.
  const bool same = succeeded(loaded->GetLibAttr(&attr)) && attr->guid == libid && attr->wMajorVerNum == major &&
                    attr->wMinorVerNum >= minor;
  if (attr) loaded->ReleaseTLibAttr(attr);
  if (!same) {
    loaded->Release();
    return TYPE_E_LIBNOTREGISTERED;
  }
  *lib = loaded;
  return S_OK;
}

}  // namespace com
