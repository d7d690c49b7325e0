// Documents: the file form of the six languages and the laid-out page.
#include <new>
#include <string>

#include "core_graphics_documentloader.h"
#include "core_file_parser.h"
#include "core_file_saver.h"
#include "core_graphics_font.h"
#include "core_math_text.h"
#include "core_system_memory.h"
#include "core_system_text.h"

namespace
{
// Reads and writes a description and six lists of text lines, one per language, and turns one list
// into a formatted page. Load empties the loader and adds its six entries in the order of this
// table, so an index means the same language here, in kLanguages and in the saved blocks.
// CreateDocument joins the lines of one entry and formats them into a new text block, so Load or
// CreateEmptyTexts has to run before it. The document then holds that block and its rectangle, and
// RenderFaded draws from them.
const wchar_t* const kLanguageNames[CGraphics_DocumentLoader::NumLanguages] = {
    L"English", L"Croatian", L"German", L"Hungarian", L"Polish", L"Spanish",
};
} // namespace

Result CGraphics_Document::Destroy()
{
    kObjects.DeleteAll();
    return Res_Ok;
}

CGraphics_Document::CTextBlock* CGraphics_Document::ResetToTextBlock()
{
    kObjects.DeleteAll();
    CTextBlock* lpBlock = new (std::nothrow) CTextBlock;
    if (!lpBlock)
        return nullptr;
    // The count goes up before Add and down again when Add fails, because the block is then
    // deleted here and not by kObjects.
    IncreaseMemoryCount();
    if (!kObjects.Add(lpBlock))
    {
        DecreaseMemoryCount();
        delete lpBlock;
        return nullptr;
    }
    return lpBlock;
}

Result CGraphics_Document::RenderFaded(float x, float y, CGraphics_Font* lpFont, float fFade)
{
    if (!lpFont)
        return Res_Ok;
    // The kind is tested before the cast, since the list holds base pointers and only a text block
    // has kText.
    for (unsigned long i = 0; i < kObjects.GetNumItems(); ++i)
        if (kObjects[i]->dKind == CDocumentObject::Kind_TextBlock)
            lpFont->RenderFormattedTextFaded(x, y, &static_cast<CTextBlock*>(kObjects[i])->kText, fFade, 1);
    return Res_Ok;
}

Result CGraphics_Document::CalculateRectangle()
{
    // Each block overwrites kRect, so the rectangles are not merged. With no text block the
    // earlier value stays.
    for (unsigned long i = 0; i < kObjects.GetNumItems(); ++i)
        if (kObjects[i]->dKind == CDocumentObject::Kind_TextBlock)
            kRect = static_cast<CTextBlock*>(kObjects[i])->kText.GetRect();
    return Res_Ok;
}

const wchar_t* CGraphics_DocumentLoader::GetLanguageName(unsigned long dwIndex)
{
    return dwIndex < NumLanguages ? kLanguageNames[dwIndex] : nullptr;
}

Result CGraphics_DocumentLoader::Destroy()
{
    kLanguages.DeleteAll();
    kDescription.DeleteAll();
    return Res_Ok;
}

Result CGraphics_DocumentLoader::CreateEmptyTexts()
{
    // Emptying first keeps the list at six; a second call would otherwise append six more and
    // leave the old texts at the low indices.
    Destroy();
    for (unsigned long i = 0; i < NumLanguages; ++i)
        kLanguages.Add();
    return Res_Ok;
}

void CGraphics_DocumentLoader::ReadLines(CFile_Parser* lpParser, TPArray<CSys_String>* lpLines)
{
    wchar_t szLine[Parser_LineSize];
    // Runs to the end of the block even when lpLines is null, so that the caller's loop does not
    // meet these lines as its own.
    while (lpParser->GetBlockLine(szLine) == Res_Ok)
    {
        if (!lpLines || !RecognizeString(L"addline:", szLine))
            continue;
        // 8 is the length of "addline:", so the text after the keyword is stored.
        if (CSys_String* lpText = lpLines->Add())
            *lpText = Math_SkipKeyword(szLine, 8);
    }
}

Result CGraphics_DocumentLoader::Load(CFile_Parser* lpParser, CFile_IOCallback*)
{
    CreateEmptyTexts();
    // Without a parser the loader is still usable: six languages with no lines.
    if (!lpParser)
        return Res_Ok;
    wchar_t szLine[Parser_LineSize];
    while (lpParser->GetBlockLine(szLine) == Res_Ok)
    {
        if (RecognizeWord(L"adddescription:", szLine))
            ReadLines(lpParser, &kDescription);
        else if (RecognizeWord(L"adddocument:", szLine))
        {
            const wchar_t* lpName = Math_SkipKeyword(szLine, 12);
            TPArray<CSys_String>* lpLines = nullptr;
            // Stops at a null entry, so a language that could not be added is never dereferenced.
            for (unsigned long i = 0; i < NumLanguages && kLanguages[i]; ++i)
                if (RecognizeWord(kLanguageNames[i], lpName))
                    lpLines = &kLanguages[i]->kLines;
            // A language outside the list: its lines are read and dropped.
            ReadLines(lpParser, lpLines);
        }
    }
    return Res_Ok;
}

void CGraphics_DocumentLoader::WriteLines(CFile_Saver* lpSaver, const TPArray<CSys_String>& kLines)
{
    lpSaver->StartBlock();
    // An empty string may give a null pointer, which must not reach %s.
    for (unsigned long i = 0; i < kLines.GetNumItems(); ++i)
        lpSaver->Write(0, L"addline: %s", kLines[i]->Get() ? kLines[i]->Get() : L"");
    lpSaver->EndBlock();
}

Result CGraphics_DocumentLoader::Save(CFile_Saver* lpSaver)
{
    if (!lpSaver)
        return Res_NullArgument;
    lpSaver->StartBlock();
    lpSaver->Write(0, L"adddescription:");
    WriteLines(lpSaver, kDescription);
    for (unsigned long i = 0; i < NumLanguages; ++i)
    {
        lpSaver->Write(0, L"adddocument: %s", kLanguageNames[i]);
        // A language without an entry is saved as an empty block, so the file gets six documents
        // in any case.
        static const TPArray<CSys_String> kNone;
        WriteLines(lpSaver, kLanguages[i] ? kLanguages[i]->kLines : kNone);
    }
    return lpSaver->EndBlock();
}

Result CGraphics_DocumentLoader::CreateDocument(unsigned long dwLanguage, CGraphics_Document& kDocument,
                                                CGraphics_Font* lpFont, float fWidth, float fHeight, int bIndented)
{
    // Compared with the list and not with NumLanguages: before the first Load the list is empty
    // and each index is refused. The test comes before ResetToTextBlock, which deletes the old
    // page.
    if (dwLanguage >= kLanguages.GetNumItems())
        return Res_Error;
    CGraphics_Document::CTextBlock* lpBlock = kDocument.ResetToTextBlock();
    if (!lpBlock)
        return Res_Error;
    SFormattedTextData kData;
    kData.dwFlags = FDF_Justify;
    kData.fIndent = bIndented == 1 ? 68.0f : 0.0f;
    kData.dwIndentLines = bIndented == 1 ? 4 : 0;
    // The joined text may pass the length of one string.
    std::wstring kText;
    const TPArray<CSys_String>& kLines = kLanguages[dwLanguage]->kLines;
    for (unsigned long i = 0; i < kLines.GetNumItems(); ++i)
    {
        // The blank goes before each line but the first: "ab" and "cd" give "ab cd". An empty line
        // between them leaves two blanks.
        if (i)
            kText += L' ';
        kText += kLines[i]->Get() ? kLines[i]->Get() : L"";
    }
    lpBlock->kText.Create(lpFont, TRectangle<float>(0.0f, 0.0f, fWidth, fHeight), &kData, kText.c_str());
    // Has to follow Create, since it copies the rectangle of the finished layout.
    kDocument.CalculateRectangle();
    return Res_Ok;
}

Result CGraphics_DocumentLoader::CreateDocumentFromFile(const wchar_t* lpPath, unsigned long dwLanguage,
                                                        CGraphics_Document& kDocument, CGraphics_Font* lpFont,
                                                        float fWidth, float fHeight, int bIndented)
{
    // A failed load returns before the document is touched, so the old page stays.
    if (!lpPath || LoadFromFile(lpPath, nullptr) != Res_Ok)
        return Res_Error;
    return CreateDocument(dwLanguage, kDocument, lpFont, fWidth, fHeight, bIndented);
}

Result CGraphics_DocumentLoader::CreateFormattedText(unsigned long dwLanguage, SFormattedTextData&)
{
    return dwLanguage < NumLanguages ? Res_Ok : Res_Error;
}
