// The text of a location file as the editor changes it. An edit rewrites one attribute of one
// object's start tag in place, so that everything else the author wrote (comments, line breaks,
// the order of attributes, scripts) stays as it was: a file saved unchanged is the file read,
// byte for byte, and a change shows in a comparison as the values that changed. Every edit is a
// step that Undo takes back and Redo makes again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class TLocationDocument {
public:
  // An object of the location (an "Object" element right below the root): its ID, the line its
  // start tag begins on, and where that tag lies in the text.
  struct TObjectTag {
    std::string ID;
    int32_t Line = 1;
    size_t Start = 0; // the '<'
    size_t End = 0;   // after the '>'
  };

  // Reads Text (the whole file); raises naming the line when the objects' tags cannot be found
  // (a tag or a comment left open).
  explicit TLocationDocument(std::string Text);

  const std::string& Text() const { return FHistory[FAt]; }
  const std::vector<TObjectTag>& Objects() const { return FObjects; }
  // The object of that ID (case ignored), or none.
  const TObjectTag* Find(const std::string& ID) const;
  // The value of an attribute of the object's tag ("" when it has none).
  std::string Attribute(const std::string& ID, const std::string& Name) const;
  // Sets one attribute (added at the end of the tag when missing) as one step; false when there
  // is no such object or the value is the same.
  bool SetAttribute(const std::string& ID, const std::string& Name, const std::string& Value);
  // The attributes of the object's start tag, in their order.
  std::vector<std::pair<std::string, std::string>> Attributes(const std::string& ID) const;
  // The object's dynamic properties ("DynProperty" elements inside it: Name and Value), where
  // its scripts are ("OnPick", "BackPackAction"...), in their order.
  std::vector<std::pair<std::string, std::string>> Properties(const std::string& ID) const;
  // Sets the Value of the object's dynamic property Name as one step: the one there is, or a
  // new one (type 8, a script) in the object's "DynProperties", made when missing.
  bool SetProperty(const std::string& ID, const std::string& Name, const std::string& Value);
  // Sets several attributes of one object as one step (a move sets Left and Top).
  bool SetAttributes(const std::string& ID,
                     const std::vector<std::pair<std::string, std::string>>& Values);

  bool CanUndo() const { return FAt > 0; }
  bool CanRedo() const { return FAt + 1 < FHistory.size(); }
  void Undo();
  void Redo();
  // Takes the last step back and forgets it (an edit refused after it was made).
  void Discard();
  // Whether the text differs from the one last saved (or read).
  bool Modified() const { return FAt != FSavedAt; }
  // Writes the text to the file so that a crash leaves the old file or the new one, and marks it
  // saved.
  void Save(const std::string& FileName);

  // Where the object's element ends (after its end tag; its start tag's end when it is empty).
  size_t ElementEnd(const TObjectTag& Tag) const;

  // A number as the location files write them: whole numbers without a point.
  static std::string FormatNumber(double Value);

private:
  void Scan();
  // Sets the attribute Name of the start tag at TagStart in Text (added when missing).
  static void Patch(std::string& Text, size_t TagStart, const std::string& Name,
                    const std::string& Value);
  void Push(std::string Text);
  // The start tags of the dynamic properties inside the object: where each begins and ends.
  std::vector<std::pair<size_t, size_t>> PropertyTags(const TObjectTag& Tag) const;

  std::vector<std::string> FHistory; // every step's text; FAt is the current one
  size_t FAt = 0;
  size_t FSavedAt = 0;
  std::vector<TObjectTag> FObjects;
};
