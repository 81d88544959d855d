#pragma once
// Type libraries: what a component tells callers about its interfaces and
// its class, so they can call it by name at run time.
//
// A server describes its library with the constexpr records of
// com::typelib, encodes them at compile time and carries the bytes in its
// file as its resource, an ELF section named "typelib":
//
//   [[gnu::used, gnu::section(COM_TYPELIB_SECTION)]] constexpr auto kResource =
//       com::typelib::encode<com::typelib::encodedSize(kLibrary)>(kLibrary);
//
// LoadRegTypeLib finds that file through the component registry and reads
// the section without loading or running the library. The type information
// is the subset a late-bound caller needs: names to dispatch ids, and the
// count and types of every function's parameters.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "com/Automation.h"
#include "com/Guid.h"
#include "com/HResult.h"
#include "com/Unknown.h"

#define COM_TYPELIB_SECTION "typelib"

namespace com {

using MEMBERID = DISPID;
constexpr MEMBERID MEMBERID_NIL = -1;
constexpr DISPID DISPID_UNKNOWN = -1;

// Invoke flags and the kinds of function they call.
constexpr uint16_t DISPATCH_METHOD = 1;
constexpr uint16_t DISPATCH_PROPERTYGET = 2;
constexpr uint16_t DISPATCH_PROPERTYPUT = 4;
constexpr uint16_t DISPATCH_PROPERTYPUTREF = 8;
enum INVOKEKIND : uint16_t {
  INVOKE_FUNC = 1,
  INVOKE_PROPERTYGET = 2,
  INVOKE_PROPERTYPUT = 4,
  INVOKE_PROPERTYPUTREF = 8,
};

enum TYPEKIND : uint16_t { TKIND_INTERFACE = 3, TKIND_DISPATCH = 4, TKIND_COCLASS = 5 };
constexpr uint16_t TYPEFLAG_FCANCREATE = 0x2;
constexpr uint16_t TYPEFLAG_FDUAL = 0x40;
constexpr uint16_t TYPEFLAG_FOLEAUTOMATION = 0x100;

constexpr uint16_t PARAMFLAG_FIN = 0x1;
constexpr uint16_t PARAMFLAG_FOUT = 0x2;
constexpr uint16_t PARAMFLAG_FRETVAL = 0x8;

// {00020401-0000-0000-C000-000000000046}
constexpr IID IID_ITypeInfo{0x00020401, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
// {00020402-0000-0000-C000-000000000046}
constexpr IID IID_ITypeLib{0x00020402, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

// A parameter or result, as the VARTYPE of the value passed for it:
// VT_BYREF | VT_VARIANT for VARIANT*, VT_BYREF | VT_ARRAY | VT_UI1 for a
// byte array passed by reference, VT_BYREF | VT_BOOL for VARIANT_BOOL*.
struct ELEMDESC {
  VARTYPE vt;
  uint16_t wParamFlags;
};

struct FUNCDESC {
  MEMBERID memid;
  INVOKEKIND invkind;
  int16_t cParams;     // the retval parameter included
  int16_t cParamsOpt;  // always 0: no optional parameters
  int16_t oVft;        // byte offset of the function in the interface's table
  const ELEMDESC* lprgelemdescParam;
  ELEMDESC elemdescFunc;  // VT_HRESULT for the functions of a dual interface
};

struct TYPEATTR {
  GUID guid;
  TYPEKIND typekind;
  uint16_t cFuncs;
  uint16_t cImplTypes;
  uint16_t cbSizeVft;  // the interface's table, its bases' functions included
  uint16_t wTypeFlags;
};

struct TLIBATTR {
  GUID guid;
  LCID lcid;
  uint16_t wMajorVerNum;
  uint16_t wMinorVerNum;
};

class ITypeLib;

// One interface or class of a type library.
class ITypeInfo : public IUnknown {
 public:
  virtual HRESULT GetTypeAttr(TYPEATTR** attr) = 0;
  virtual void ReleaseTypeAttr(TYPEATTR* attr) = 0;
  virtual HRESULT GetFuncDesc(uint32_t index, FUNCDESC** desc) = 0;
  virtual void ReleaseFuncDesc(FUNCDESC* desc) = 0;
  // The function's name, then its parameters' names.
  virtual HRESULT GetNames(MEMBERID id, BSTR* names, uint32_t maxNames, uint32_t* count) = 0;
  // names[0] a function (without case), names[1...] its parameters, which
  // get their positions; DISP_E_UNKNOWNNAME when one is unknown (its id
  // DISPID_UNKNOWN).
  virtual HRESULT GetIDsOfNames(char** names, uint32_t count, MEMBERID* ids) = 0;
  // MEMBERID_NIL: the type's own name and help text.
  virtual HRESULT GetDocumentation(MEMBERID id, BSTR* name, BSTR* docString) = 0;
  // The class's implemented interface: its identifier (the class's default
  // interface for index 0).
  virtual HRESULT GetImplementedInterface(uint32_t index, IID* iid) = 0;
  virtual HRESULT GetContainingTypeLib(ITypeLib** lib, uint32_t* index) = 0;

 protected:
  ~ITypeInfo() = default;
};

class ITypeLib : public IUnknown {
 public:
  virtual uint32_t GetTypeInfoCount() = 0;
  virtual HRESULT GetTypeInfo(uint32_t index, ITypeInfo** info) = 0;
  virtual HRESULT GetTypeInfoType(uint32_t index, TYPEKIND* kind) = 0;
  virtual HRESULT GetTypeInfoOfGuid(REFGUID guid, ITypeInfo** info) = 0;
  virtual HRESULT GetLibAttr(TLIBATTR** attr) = 0;
  virtual void ReleaseTLibAttr(TLIBATTR* attr) = 0;
  // -1: the library's own name and help text.
  virtual HRESULT GetDocumentation(int32_t index, BSTR* name, BSTR* docString) = 0;

 protected:
  ~ITypeLib() = default;
};

// The type library that a file carries in its "typelib" section.
// TYPE_E_CANTLOADLIBRARY when the file cannot be read or carries none,
// TYPE_E_INVDATAREAD when the bytes are not a type library.
HRESULT LoadTypeLib(const std::string& path, ITypeLib** lib);
// The registered library of that identifier: the same major version and at
// least the minor one, else TYPE_E_LIBNOTREGISTERED.
HRESULT LoadRegTypeLib(REFGUID libid, uint16_t major, uint16_t minor, LCID lcid, ITypeLib** lib);
// A type library from encoded bytes in memory (a server reading its own
// resource).
HRESULT CreateTypeLib(std::span<const uint8_t> bytes, ITypeLib** lib);

// Type libraries and type infos alive in this copy of the runtime: a server
// library may not be unloaded while a caller holds one of its own.
long liveTypeLibObjects();

namespace typelib {

// What a server says about itself, as constexpr data.
struct Param {
  const char* name;
  VARTYPE type;
  uint16_t flags;
};

// The functions of an interface are listed in the order of their slots,
// after those of its base.
struct Function {
  const char* name;
  DISPID id;
  INVOKEKIND kind;
  std::span<const Param> params;
};

struct Interface {
  const char* name;
  IID iid;
  uint16_t flags;            // TYPEFLAG_FDUAL, TYPEFLAG_FOLEAUTOMATION
  const char* baseName;      // "IDispatch"
  uint16_t baseFunctions;    // slots the base takes: 7 for IDispatch
  std::span<const Function> functions;
};

struct Class {
  const char* name;
  CLSID clsid;
  uint16_t flags;  // TYPEFLAG_FCANCREATE
  IID defaultInterface;
};

struct Library {
  const char* name;
  GUID libid;
  uint16_t major, minor;
  const char* helpString;
  std::span<const Interface> interfaces;
  std::span<const Class> classes;
};

// The encoding: "CTL1", then little-endian numbers, texts as a 16-bit
// length and their bytes, identifiers as 16 bytes.
class Encoder {
 public:
  constexpr explicit Encoder(uint8_t* out) : out_(out) {}
  constexpr size_t size() const { return size_; }

  constexpr void library(const Library& lib) {
    for (char c : {'C', 'T', 'L', '1'}) u8(static_cast<uint8_t>(c));
    text(lib.name);
    guid(lib.libid);
    u16(lib.major);
    u16(lib.minor);
    text(lib.helpString);
    u16(static_cast<uint16_t>(lib.interfaces.size()));
    for (const Interface& i : lib.interfaces) {
      text(i.name);
      guid(i.iid);
      u16(i.flags);
      text(i.baseName);
      u16(i.baseFunctions);
      u16(static_cast<uint16_t>(i.functions.size()));
      for (const Function& f : i.functions) {
        text(f.name);
        u32(static_cast<uint32_t>(f.id));
        u16(f.kind);
        u16(static_cast<uint16_t>(f.params.size()));
        for (const Param& p : f.params) {
          text(p.name);
          u16(p.type);
          u16(p.flags);
        }
      }
    }
    u16(static_cast<uint16_t>(lib.classes.size()));
    for (const Class& c : lib.classes) {
      text(c.name);
      guid(c.clsid);
      u16(c.flags);
      guid(c.defaultInterface);
    }
  }

 private:
  constexpr void u8(uint8_t v) {
    if (out_) out_[size_] = v;
    ++size_;
  }
  constexpr void u16(uint16_t v) {
    u8(static_cast<uint8_t>(v));
    u8(static_cast<uint8_t>(v >> 8));
  }
  constexpr void u32(uint32_t v) {
    u16(static_cast<uint16_t>(v));
    u16(static_cast<uint16_t>(v >> 16));
  }
  constexpr void text(const char* s) {
    size_t n = 0;
    while (s[n]) ++n;
    u16(static_cast<uint16_t>(n));
    for (size_t i = 0; i < n; ++i) u8(static_cast<uint8_t>(s[i]));
  }
  constexpr void guid(const GUID& g) {
    u32(g.Data1);
    u16(g.Data2);
    u16(g.Data3);
    for (uint8_t b : g.Data4) u8(b);
  }

  uint8_t* out_;
  size_t size_ = 0;
};

constexpr size_t encodedSize(const Library& lib) {
  Encoder e(nullptr);
  e.library(lib);
  return e.size();
}

template <size_t N>
constexpr std::array<uint8_t, N> encode(const Library& lib) {
  std::array<uint8_t, N> bytes{};
  Encoder e(bytes.data());
  e.library(lib);
  return bytes;
}

}  // namespace typelib
}  // namespace com
