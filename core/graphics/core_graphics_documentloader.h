// Documents: a short text in six languages with a description, stored as
// block text, and the page laid out from one language as justified
// formatted text.
//
// Languages, by index: 0 "English", 1 "Croatian", 2 "German", 3 "Hungarian",
// 4 "Polish", 5 "Spanish". The file: "adddescription:" with a block of
// "addline: text" lines, then per language "adddocument: Name" with its
// block of "addline:" lines. Blocks of other languages are read and dropped.
#pragma once

#include "core_api.h"
#include "core_file_ioobject.h"
#include "core_graphics_formattedtext.h"
#include "core_system_string.h"
#include "core_templates.h"
#include "core_templates_matrix.h"

class CFile_Parser;
class CFile_Saver;
class CGraphics_Font;

class CORE_API CGraphics_Document
{
public:
    class CORE_API CDocumentObject
    {
    public:
        enum { Kind_TextBlock = 0 };
        CDocumentObject() : dKind(Kind_TextBlock) {}
        virtual ~CDocumentObject() {}
        int dKind;
    };
    class CORE_API CTextBlock : public CDocumentObject
    {
    public:
        CGraphics_FormattedText kText;
    };

    CGraphics_Document() : kRect(0.0f, 0.0f, 0.0f, 0.0f) {}
    ~CGraphics_Document() { Destroy(); }
    CGraphics_Document(const CGraphics_Document&) = delete;
    CGraphics_Document& operator=(const CGraphics_Document&) = delete;

    // RenderFaded with 1.
    Result Render(float x, float y, CGraphics_Font* lpFont) { return RenderFaded(x, y, lpFont, 1.0f); }
    // Every text block through the font's RenderFormattedTextFaded, mode 1:
    // the first fFade of the glyph records appear. Between the font's Begin
    // and End. Always 1.
    Result RenderFaded(float x, float y, CGraphics_Font* lpFont, float fFade);
    Result GetRectangle(TRectangle<float>& kOut) const
    {
        kOut = kRect;
        return Res_Ok;
    }
    // The layout rectangle of the (last) text block; 1.
    Result CalculateRectangle();
    // Deletes all objects; 1.
    Result Destroy();
    // Replaces the objects by one new text block and gives it.
    CTextBlock* ResetToTextBlock();

    unsigned long GetNumObjects() const { return kObjects.GetNumItems(); }
    CDocumentObject* GetDocumentObject(unsigned long dwIndex) const { return kObjects.Get(dwIndex); }

private:
    TPArray<CDocumentObject> kObjects;
    TRectangle<float> kRect;
};

class CORE_API CGraphics_DocumentLoader : public CFile_IOObject
{
public:
    enum { NumLanguages = 6 };
    struct SLanguage
    {
        TPArray<CSys_String> kLines;
    };

    CGraphics_DocumentLoader() {}
    ~CGraphics_DocumentLoader() override { Destroy(); }

    // The name of a language index, null past the last.
    static const wchar_t* GetLanguageName(unsigned long dwIndex);

    // Destroy, six empty languages, then the file's lines; always 1.
    Result Load(CFile_Parser* lpParser, CFile_IOCallback* lpCallback) override;
    Result Save(CFile_Saver* lpSaver) override;
    Result CreateEmptyTexts();
    Result Destroy();

    // One justified text block of the language's lines joined by one blank
    // (line breaks come from "<newline" markup), laid out at 0, 0 in width x
    // height; indented: 68 pixels over the first 4 lines. 0 for a language
    // index past the last, the document unchanged.
    Result CreateDocument(unsigned long dwLanguage, CGraphics_Document& kDocument, CGraphics_Font* lpFont,
                          float fWidth, float fHeight, int bIndented);
    Result CreateDocument(unsigned long dwLanguage, CGraphics_Document& kDocument, CGraphics_Font* lpFont,
                          float fWidth, float fHeight)
    {
        return CreateDocument(dwLanguage, kDocument, lpFont, fWidth, fHeight, 0);
    }
    // LoadFromFile, then CreateDocument; 0 when the file cannot be loaded.
    Result CreateDocumentFromFile(const wchar_t* lpPath, unsigned long dwLanguage, CGraphics_Document& kDocument,
                                  CGraphics_Font* lpFont, float fWidth, float fHeight, int bIndented);
    Result CreateDocumentFromFile(const wchar_t* lpPath, unsigned long dwLanguage, CGraphics_Document& kDocument,
                                  CGraphics_Font* lpFont, float fWidth, float fHeight)
    {
        return CreateDocumentFromFile(lpPath, dwLanguage, kDocument, lpFont, fWidth, fHeight, 0);
    }
    // 1 for a valid language index, else 0; nothing else.
    Result CreateFormattedText(unsigned long dwLanguage, SFormattedTextData& kData);

    TPArray<SLanguage>& GetLanguages() { return kLanguages; }
    TPArray<CSys_String>& GetDescription() { return kDescription; }

private:
    static void ReadLines(CFile_Parser* lpParser, TPArray<CSys_String>* lpLines);
    static void WriteLines(CFile_Saver* lpSaver, const TPArray<CSys_String>& kLines);

    TPArray<SLanguage> kLanguages;
    TPArray<CSys_String> kDescription;
};
