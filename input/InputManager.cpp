/*
 * Translates the game's key indices into DirectInput codes and names, gives the base class its
 * inert behaviour and keeps the one current manager. GetInputManager and ReplaceInputManager share
 * a single pointer, so a replacement is seen by every later GetInputManager call.
 */
#include "input/InputManager.h"

#include "input/DirectInputManager.h"

namespace {

struct KeyEntry {
    unsigned char dik;
    const char* name;
};

// The position in the table is the key index, so entries must not be reordered: KeyIndex::kEscape
// is 46 because "Escape" stands there. Some codes occur twice, such as 0x4A at 11 and 79, and both
// indices then report the same key.
constexpr KeyEntry kKeys[InputManager::kKeyCount] = {
    {0x0B, "0"}, {0x02, "1"}, {0x03, "2"}, {0x04, "3"}, {0x05, "4"},
    {0x06, "5"}, {0x07, "6"}, {0x08, "7"}, {0x09, "8"}, {0x0A, "9"},
    {0x0D, "="}, {0x4A, "-"}, {0x37, "*"}, {0xB5, "/"},
    {0xC8, "Up"}, {0xD0, "Down"}, {0xCB, "Left"}, {0xCD, "Right"},
    {0x39, "Space"}, {0x0F, "Tab"},
    {0x10, "Q"}, {0x11, "W"}, {0x12, "E"}, {0x13, "R"}, {0x14, "T"},
    {0x15, "Y"}, {0x16, "U"}, {0x17, "I"}, {0x18, "O"}, {0x19, "P"},
    {0x1E, "A"}, {0x1F, "S"}, {0x20, "D"}, {0x21, "F"}, {0x22, "G"},
    {0x23, "H"}, {0x24, "J"}, {0x25, "K"}, {0x26, "L"},
    {0x2C, "Z"}, {0x2D, "X"}, {0x2E, "C"}, {0x2F, "V"}, {0x30, "B"},
    {0x31, "N"}, {0x32, "M"},
    {0x01, "Escape"}, {0x1C, "Enter"}, {0x28, "'"}, {0x33, ","},
    {0x92, ":"}, {0x29, "`"}, {0x2B, "\\"}, {0x0E, "Backspace"},
    {0x1D, "Left Ctrl"}, {0x9D, "Right Ctrl"}, {0x2A, "Left Shift"}, {0x36, "Right Shift"},
    {0xD2, "Insert"}, {0xD3, "Delete"}, {0xC7, "Home"}, {0xCF, "End"},
    {0xC9, "Pg Up"}, {0xD1, "Pg Down"},
    {0x34, "."}, {0x1A, "["}, {0x1B, "]"}, {0x27, ";"}, {0x35, "/"},
    // numeric keypad
    {0x52, "0"}, {0x4F, "1"}, {0x50, "2"}, {0x51, "3"}, {0x4B, "4"},
    {0x4C, "5"}, {0x4D, "6"}, {0x47, "7"}, {0x48, "8"}, {0x49, "9"},
    {0x4A, "-"}, {0x37, "*"}, {0xB5, "/"}, {0x53, "."}, {0x4E, "+"},
    {0x0C, "-"}, {0x9C, "Enter"},
};

}  // namespace

int KeyIndexToDik(int index) {
    // No entry uses code 0, so it can mean "no key".
    if (index < 0 || index >= InputManager::kKeyCount) return 0;
    return kKeys[index].dik;
}

const char* InputManager::KeyName(int index) {
    if (index < 0 || index >= kKeyCount) return "";
    return kKeys[index].name;
}

bool InputManager::AnyKeyDown() { return false; }
void InputManager::Activate() { active = true; }
void InputManager::Deactivate() { active = false; }
void InputManager::ClearMotion() {}
void InputManager::GetButtons(int*, int*, int*) {}
void InputManager::GetMotion(float&, float&) {}
bool InputManager::IsKeyDown(int) { return false; }
bool InputManager::IsKeyDownRaw(int) { return false; }
void InputManager::Update() {}
void InputManager::GetPad(PadSnapshot& pad) { pad = PadSnapshot{}; }

namespace {
// Returns a reference so that callers can assign the pointer itself.
InputManager*& CurrentInputManager() {
    static InputManager* input = nullptr;
    return input;
}
}  // namespace

InputManager* GetInputManager() {
    InputManager*& input = CurrentInputManager();
    // The new manager still needs Initialise before it reads anything.
    if (!input) input = new DirectInputManager;
    return input;
}

// Returns null if no manager existed yet. Passing null makes the next GetInputManager create a new
// DirectInputManager.
InputManager* ReplaceInputManager(InputManager* replacement) {
    InputManager* previous = CurrentInputManager();
    CurrentInputManager() = replacement;
    return previous;
}
