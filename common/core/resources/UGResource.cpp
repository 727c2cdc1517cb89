/*
 * Keeps a process-wide, mutex-guarded registry that ties resource classes to category folders,
 * lowercase extension keys and cache converters. The lookup functions use it to pick a class for a
 * URL and to map a URL to a depository file name. TGResource carries its URL, a reference count
 * that never frees, and a list of its fields that point at other resources. SetResourceField keeps
 * those counts and destruction subscriptions in step, and OnDestroyResource clears every field
 * whose target is destroyed. Streams are parsed as XML and handed to LoadFromXML, which subclasses
 * must supply.
 */
#include "resources/UGResource.h"

#include "base/UGFastStringList.h"
#include "base/UGStrUtils.h"
#include "object/UGClassBuilder.h"
#include "resources/UGResourceLibrary.h"
#include "xml/UGXMLNode.h"

#include <algorithm>
#include <mutex>

G_IMPLEMENT_CLASS(TGResource)

namespace {

struct TResourceClassRec {
  TGClass Class;
  std::string Directory;
  int IconIndex;
  TGCacheConverter Converter = nullptr;
};

struct TRegistry {
  std::mutex Lock;
  std::vector<TResourceClassRec> Classes;
  std::vector<std::pair<std::string, TGClass>> Extensions; // lower-case extension with its dot
};

TRegistry& Registry() {
  static TRegistry R;
  return R;
}

// The record of a registered class, or none; the registry's lock is held.
TResourceClassRec* FindRecord(TRegistry& R, TGClass Class) {
  for (TResourceClassRec& Rec : R.Classes) {
    if (Rec.Class == Class) {
      return &Rec;
    }
  }
  return nullptr;
}

// The class filed under the extension key, or none; the registry's lock is held.
TGClass FindClass(const TRegistry& R, std::string_view Ext) {
  if (Ext.empty()) {
    return nullptr;
  }
  for (const auto& E : R.Extensions) {
    if (E.first == Ext) {
      return E.second;
    }
  }
  return nullptr;
}

// The category folder of the class or of its nearest ancestor that has one; the registry's lock
// is held.
std::string FindDirectory(const TRegistry& R, TGClass Class) {
  for (TGClass C = Class; C; C = C->Parent) {
    for (const TResourceClassRec& Rec : R.Classes) {
      // A record with an empty directory is passed over, so the search keeps climbing to the
      // parent.
      if (Rec.Class == C && !Rec.Directory.empty()) {
        return Rec.Directory;
      }
    }
  }
  return {};
}

// The class of an extension key; a URL without an extension does not wait for the lock.
TGClass ClassOfExtension(std::string_view Ext) {
  if (Ext.empty()) {
    return nullptr;
  }
  TRegistry& R = Registry();
  std::lock_guard<std::mutex> Guard(R.Lock);
  return FindClass(R, Ext);
}

} // namespace

void RegisterResource(TGClass Class, std::string_view Directory,
                      std::initializer_list<std::string_view> Extensions, int IconIndex) {
  TRegistry& R = Registry();
  std::lock_guard<std::mutex> Guard(R.Lock);
  // A class that is already registered is ignored entirely, including any extensions passed with
  // it this time.
  if (FindRecord(R, Class)) {
    return;
  }
  // Every extension is checked before anything is stored, so a clash throws and leaves the
  // registry as it was.
  for (std::string_view Ext : Extensions) {
    std::string Key = LowerCase(Ext);
    for (const auto& E : R.Extensions) {
      if (E.first == Key) {
        throw Error("Resource class %s can not register extension %s", Class->Name, Ext);
      }
    }
  }
  R.Classes.push_back(TResourceClassRec{Class, std::string(Directory), IconIndex, nullptr});
  for (std::string_view Ext : Extensions) {
    R.Extensions.emplace_back(LowerCase(Ext), Class);
  }
}

TGClass ResourceClass(std::string_view FileNameOrURL) {
  return ClassOfExtension(TGResourceURL::ExtensionKey(FileNameOrURL));
}

TGClass ResourceClass(const TGResourceURL& URL) {
  return ClassOfExtension(URL.Ext());
}

bool ValidateURL(std::string_view URL) {
  return ResourceClass(URL) != nullptr;
}

bool ValidateURL(const TGResourceURL& URL) {
  return ResourceClass(URL) != nullptr;
}

std::string ResourceDirectory(TGClass Class) {
  TRegistry& R = Registry();
  std::lock_guard<std::mutex> Guard(R.Lock);
  return FindDirectory(R, Class);
}

void SetCacheConverter(TGClass Class, TGCacheConverter Converter) {
  TRegistry& R = Registry();
  std::lock_guard<std::mutex> Guard(R.Lock);
  TResourceClassRec* Rec = FindRecord(R, Class);
  if (!Rec) {
    throw Error("Resource class %s is not registered", Class->Name);
  }
  Rec->Converter = Converter;
}

TGCacheConverter CacheConverter(std::string_view FileName) {
  // The class is found first because ResourceClass takes the lock itself and std::mutex is not
  // recursive. The record is then read under a second hold.
  const TGClass Class = ResourceClass(FileName);
  TRegistry& R = Registry();
  std::lock_guard<std::mutex> Guard(R.Lock);
  const TResourceClassRec* Rec = FindRecord(R, Class);
  return Rec ? Rec->Converter : nullptr;
}

TGCacheConverter CacheConverter(const TGResourceURL& URL) {
  TRegistry& R = Registry();
  std::lock_guard<std::mutex> Guard(R.Lock);
  // The typed URL already holds its extension key, so the class and its record are found under one
  // hold.
  const TResourceClassRec* Rec = FindRecord(R, FindClass(R, URL.Ext()));
  return Rec ? Rec->Converter : nullptr;
}

std::string URLToFileName(std::string_view URL) {
  return URLToFileName(TGResourceURL(URL));
}

std::string URLToFileName(const TGResourceURL& URL) {
  const std::string& U = URL.Text();
  if (U.empty()) {
    throw Error("Invalid URL");
  }
  std::string Folder;
  if (!URL.Ext().empty()) {
    // The class and its folder under one hold of the lock.
    TRegistry& R = Registry();
    std::lock_guard<std::mutex> Guard(R.Lock);
    if (TGClass Class = FindClass(R, URL.Ext())) {
      Folder = FindDirectory(R, Class);
    }
  }
  // Folder stays empty when the URL has no extension, when the extension is unregistered, or when
  // no class in the chain has a directory.
  if (Folder.empty()) {
    throw Error("Invalid resource URL \"%s\"", U);
  }
  std::string FileName = Folder + '\\';
  // A leading backslash is dropped so that the join does not double it: "\Menu\Main.win" becomes
  // "win\Menu\Main.win".
  FileName.append(U, U.front() == '\\' ? 1 : 0);
  return FileName;
}

void UnregisterAllResources() {
  TRegistry& R = Registry();
  std::lock_guard<std::mutex> Guard(R.Lock);
  R.Extensions.clear();
  R.Classes.clear();
}

// --- Resources -----------------------------------------------------------------------------------

void TGResource::SetURL(std::string_view Value) {
  SetURL(TGResourceURL(Value));
}

void TGResource::SetURL(const TGResourceURL& Value) {
  // The comparison uses the normalised text, so setting an equivalent spelling of the same URL
  // fires no rename.
  if (Value.Text() != FURL) {
    FURL = Value.Text();
    NotifyRename();
  }
}

void TGResource::Release() {
  if (FRefCount > 0) {
    --FRefCount;
  }
}

void TGResource::NotifyChange() {
  Notify(TGNotification(this, &TGResource::NotifyChange));
}
void TGResource::NotifyResourceDestroy() {
  Notify(TGNotification(this, &TGResource::NotifyResourceDestroy));
}
void TGResource::NotifyRename() {
  Notify(TGNotification(this, &TGResource::NotifyRename));
}

void TGResource::LoadFromXML(TGResourceLibrary* Context, const TGXMLNode* Node) {
  (void)Context;
  (void)Node;
  // The base has no XML form, so subclasses that load from XML must override this.
  NotImplementedError();
}

TGXMLNode* TGResource::SaveToXML() const {
  NotImplementedError();
}

void TGResource::LoadFromStream(TGStream& Stream, TGResourceLibrary* Context) {
  // The parsed document lives only in this temporary node, which is freed on return.
  TGObjectPtr<TGXMLNode> Root(new TGXMLNode("Resource"));
  Root->LoadFromStream(Stream);
  LoadFromXML(Context, Root.get());
}

void TGResource::SaveToStream(TGStream& Stream) const {
  // SaveToXML returns a new tree, and this pointer frees it after writing.
  TGObjectPtr<TGXMLNode> Root(SaveToXML());
  Root->SaveToStream(Stream);
}

void TGResource::AssignTo(TGObject* Dest) const {
  TGResource* Target = ObjectCast<TGResource>(Dest);
  if (!Target) {
    NotImplementedError();
  }
  // An empty URL leaves the target's URL as it is.
  if (!FURL.empty()) {
    Target->SetURL(FURL);
  }
}

int TGResource::HasReferenceTo(const void* FieldAddress) const {
  for (size_t I = 0; I < FReferences.size(); ++I) {
    if (FReferences[I].Field == FieldAddress) {
      return static_cast<int>(I);
    }
  }
  return -1;
}

void TGResource::SetResourceField(const void* Field, std::function<TGResource*()> Get,
                                  std::function<void()> Clear, const std::function<void()>& Assign,
                                  TGResource* Value) {
  // The first call for a field records its getter and clearer; later calls for the same field keep
  // that first record.
  if (HasReferenceTo(Field) < 0) {
    FReferences.push_back(TReference{Field, Get, std::move(Clear)});
  }
  if (TGResource* Old = Get()) {
    // For example, when two fields point at the same texture and one is reassigned, the texture
    // stays watched because the other field still returns it.
    Old->Release();
    // Other fields may still hold the old resource: unlink only when none does.
    UnSubscribe(Old);
    for (const TReference& R : FReferences) {
      if (R.Field != Field && R.Get() == Old) {
        Subscribe(TGNotification(Old, &TGResource::NotifyResourceDestroy),
                  TGNotifyEvent(this, &TGResource::OnDestroyResource));
        break;
      }
    }
  }
  // Assign runs after the old value has been handled, so Get above still returned the old value.
  Assign();
  // Assigning the same resource again releases it and then adds a reference back, leaving its
  // count unchanged.
  if (Value) {
    Value->AddRef();
    Subscribe(TGNotification(Value, &TGResource::NotifyResourceDestroy),
              TGNotifyEvent(this, &TGResource::OnDestroyResource));
  }
}

void TGResource::OnDestroyResource(TGObject* Sender) {
  for (const TReference& R : FReferences) {
    // Every field that holds the destroyed sender is cleared, not just the first one found.
    if (R.Get() == Sender) {
      R.Clear();
    }
  }
}

void TGResource::Destroy() {
  // One reference is released per field that still holds a resource. Holders of this resource are
  // then notified so that their own fields clear.
  for (const TReference& R : FReferences) {
    if (TGResource* Held = R.Get()) {
      Held->Release();
    }
  }
  NotifyResourceDestroy();
  inherited::Destroy();
}

TGResource* TGResource::CreateFromStream(TGClass Class, TGResourceLibrary* Library,
                                         const std::string& AURL, const TGXMLNode* Attributes,
                                         TGStream& Stream) {
  return CreateFromStream(Class, Library, TGResourceURL(AURL), Attributes, Stream);
}

TGResource* TGResource::CreateFromStream(TGClass Class, TGResourceLibrary* Library,
                                         const TGResourceURL& AURL, const TGXMLNode* Attributes,
                                         TGStream& Stream) {
  // Owned by the library once it is added: a loader thread must not touch the library's lists.
  TGObjectPtr<TGResource> R(ObjectCast<TGResource>(Class->CreateInstance(nullptr)));
  // The URL is set before the attributes are imported and the stream is loaded, so both can read
  // it.
  R->SetURL(AURL);
  if (Attributes) {
    R->ImportAttributes(Attributes);
  }
  R->LoadFromStream(Stream, Library);
  // If any step above throws, the pointer frees the new resource. On success, ownership passes to
  // the caller.
  return R.release();
}

TGResource* TGResource::XMLResource(TGResourceLibrary* Library, const TGXMLNode* Node,
                                    std::string_view AttrName) {
  // A missing library, node or attribute gives null without raising an error.
  if (!Library || !Node || !Node->HasAttr(AttrName)) {
    return nullptr;
  }
  return Library->GetResourceEx(Node->GetStrAttr(AttrName), false);
}

TGResource* TGResource::SafeGetResource(TGResourceLibrary* Library, const std::string& AURL) {
  return Library ? Library->GetResourceEx(AURL, false) : nullptr;
}

std::string TGResource::SafeGetURL(const TGResource* Resource) {
  return Resource ? Resource->URL() : std::string();
}
