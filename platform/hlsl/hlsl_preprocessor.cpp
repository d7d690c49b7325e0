// Lexer and preprocessor: comments, line splicing, #define (object and
// function-like), #undef, #if/#ifdef/#ifndef/#elif/#else/#endif, #include
// through the caller's handler, #error; #pragma and #line are skipped.
#include "hlsl_internal.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

namespace hlsl
{
std::string Diagnostics::Where(const Loc& loc) const
{
    const std::string& f = loc.file >= 0 && loc.file < static_cast<int>(files.size()) ? files[loc.file] : files[0];
    return f + "(" + std::to_string(loc.line) + "," + std::to_string(loc.col) + ")";
}

void Diagnostics::Error(const Loc& loc, const std::string& msg) const
{
    throw CompileError{Where(loc) + ": error: " + msg};
}

namespace
{
const char* const kPuncts[] = {"<<=", ">>=", "++", "--", "+=", "-=", "*=", "/=", "%=", "&=", "|=", "^=", "==", "!=",
                               "<=",  ">=",  "&&", "||", "<<", ">>", "::", "##"};

// Lexes one logical line into tokens.
void LexLine(const std::string& s, int file, int line, std::vector<Token>& out, const Diagnostics& diag)
{
    size_t i = 0, n = s.size();
    while (i < n)
    {
        unsigned char c = s[i];
        if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v')
        {
            ++i;
            continue;
        }
        Token t;
        t.loc = {file, line, static_cast<int>(i) + 1};
        if (std::isalpha(c) || c == '_')
        {
            size_t j = i;
            while (j < n && (std::isalnum(static_cast<unsigned char>(s[j])) || s[j] == '_'))
                ++j;
            t.kind = TK_Ident;
            t.text = s.substr(i, j - i);
            i = j;
        }
        else if (std::isdigit(c) || (c == '.' && i + 1 < n && std::isdigit(static_cast<unsigned char>(s[i + 1]))))
        {
            size_t j = i;
            t.kind = TK_Number;
            if (c == '0' && j + 1 < n && (s[j + 1] == 'x' || s[j + 1] == 'X'))
            {
                j += 2;
                while (j < n && std::isxdigit(static_cast<unsigned char>(s[j])))
                    ++j;
                t.num = static_cast<double>(std::strtoull(s.substr(i + 2, j - i - 2).c_str(), nullptr, 16));
            }
            else
            {
                while (j < n && std::isdigit(static_cast<unsigned char>(s[j])))
                    ++j;
                if (j < n && s[j] == '.')
                {
                    t.isFloat = true;
                    ++j;
                    while (j < n && std::isdigit(static_cast<unsigned char>(s[j])))
                        ++j;
                }
                if (j < n && (s[j] == 'e' || s[j] == 'E'))
                {
                    size_t k = j + 1;
                    if (k < n && (s[k] == '+' || s[k] == '-'))
                        ++k;
                    if (k < n && std::isdigit(static_cast<unsigned char>(s[k])))
                    {
                        t.isFloat = true;
                        j = k;
                        while (j < n && std::isdigit(static_cast<unsigned char>(s[j])))
                            ++j;
                    }
                }
                t.num = std::strtod(s.substr(i, j - i).c_str(), nullptr);
            }
            while (j < n && (s[j] == 'f' || s[j] == 'F' || s[j] == 'h' || s[j] == 'H' || s[j] == 'u' || s[j] == 'U' ||
                             s[j] == 'l' || s[j] == 'L'))
            {
                if (s[j] == 'f' || s[j] == 'F' || s[j] == 'h' || s[j] == 'H')
                    t.isFloat = true;
                ++j;
            }
            t.text = s.substr(i, j - i);
            i = j;
        }
        else if (c == '"')
        {
            size_t j = i + 1;
            while (j < n && s[j] != '"')
                ++j;
            if (j >= n)
                diag.Error(t.loc, "unterminated string");
            t.kind = TK_String;
            t.text = s.substr(i + 1, j - i - 1);
            i = j + 1;
        }
        else
        {
            t.kind = TK_Punct;
            char c1 = i + 1 < n ? s[i + 1] : 0;
            if (c1 && std::strchr("=+-&|<>:#", c1))
                for (const char* p : kPuncts)
                    if (p[0] == static_cast<char>(c) && p[1] == c1 && (!p[2] || (i + 2 < n && s[i + 2] == p[2])))
                    {
                        t.text = p;
                        break;
                    }
            if (t.text.empty())
            {
                if (!std::strchr("+-*/%<>=!&|^~?:;,.()[]{}#@\\", c) || c == 0)
                    diag.Error(t.loc, std::string("unexpected character '") +
                                          (std::isprint(c) ? std::string(1, static_cast<char>(c)) : "?") + "'");
                t.text = std::string(1, static_cast<char>(c));
            }
            i += t.text.size();
        }
        out.push_back(std::move(t));
    }
}

struct MacroDef
{
    bool function = false;
    std::vector<std::string> params;
    std::vector<Token> body;
};

class Preprocessor
{
  public:
    Preprocessor(IncludeHandler* include, Diagnostics& diag) : m_include(include), m_diag(diag) {}

    void Define(const std::string& name, const std::string& value)
    {
        MacroDef d;
        LexLine(value, 0, 0, d.body, m_diag);
        m_macros[name] = std::move(d);
    }

    void Run(const std::string& text, int file, int depth)
    {
        if (depth > 32)
            m_diag.Error({file, 1, 1}, "#include nested too deeply");
        std::string clean = StripComments(text, file);
        std::vector<bool> active;  // per open conditional: this branch taken
        std::vector<bool> done;    // some branch of it was taken
        auto isActive = [&]() {
            for (bool b : active)
                if (!b)
                    return false;
            return true;
        };
        size_t pos = 0;
        int line = 1;
        while (pos <= clean.size())
        {
            size_t end = clean.find('\n', pos);
            if (end == std::string::npos)
                end = clean.size();
            std::string logical = clean.substr(pos, end - pos);
            int startLine = line;
            pos = end + 1;
            ++line;
            while (!logical.empty() && (logical.back() == '\\' || (logical.back() == '\r' && logical.size() > 1 &&
                                                                  logical[logical.size() - 2] == '\\')))
            {
                logical.erase(logical.find_last_of('\\'));
                if (pos > clean.size())
                    break;
                size_t e2 = clean.find('\n', pos);
                if (e2 == std::string::npos)
                    e2 = clean.size();
                logical += clean.substr(pos, e2 - pos);
                pos = e2 + 1;
                ++line;
            }
            std::vector<Token> toks;
            LexLine(logical, file, startLine, toks, m_diag);
            if (!toks.empty() && toks[0].kind == TK_Punct && toks[0].text == "#")
            {
                Loc loc = toks[0].loc;
                std::string dir = toks.size() > 1 ? toks[1].text : "";
                std::vector<Token> rest(toks.begin() + (toks.size() > 1 ? 2 : 1), toks.end());
                if (dir == "ifdef" || dir == "ifndef")
                {
                    bool def = !rest.empty() && m_macros.count(rest[0].text);
                    bool take = isActive() && (dir == "ifdef" ? def : !def);
                    active.push_back(take);
                    done.push_back(take);
                }
                else if (dir == "if")
                {
                    bool take = isActive() && Evaluate(rest, loc) != 0;
                    active.push_back(take);
                    done.push_back(take);
                }
                else if (dir == "elif")
                {
                    if (active.empty())
                        m_diag.Error(loc, "#elif without #if");
                    active.back() = false;
                    bool take = !done.back() && isActive() && Evaluate(rest, loc) != 0;
                    active.back() = take;
                    if (take)
                        done.back() = true;
                }
                else if (dir == "else")
                {
                    if (active.empty())
                        m_diag.Error(loc, "#else without #if");
                    active.back() = false;
                    active.back() = !done.back() && isActive();
                    done.back() = true;
                }
                else if (dir == "endif")
                {
                    if (active.empty())
                        m_diag.Error(loc, "#endif without #if");
                    active.pop_back();
                    done.pop_back();
                }
                else if (!isActive())
                {
                }
                else if (dir == "define")
                    ParseDefine(rest, loc);
                else if (dir == "undef")
                {
                    if (!rest.empty())
                        m_macros.erase(rest[0].text);
                }
                else if (dir == "include")
                {
                    if (rest.empty())
                        m_diag.Error(loc, "#include expects a file name");
                    std::string name;
                    bool system = false;
                    if (rest[0].kind == TK_String)
                        name = rest[0].text;
                    else if (rest[0].text == "<")
                    {
                        system = true;
                        for (size_t k = 1; k < rest.size() && rest[k].text != ">"; ++k)
                            name += rest[k].text;
                    }
                    std::string inc;
                    if (!m_include || !m_include->Open(system, name, inc))
                        m_diag.Error(loc, "cannot open include file '" + name + "'");
                    m_diag.files.push_back(name);
                    Run(inc, static_cast<int>(m_diag.files.size()) - 1, depth + 1);
                }
                else if (dir == "error")
                    m_diag.Error(loc, "#error " + logical.substr(logical.find("error") + 5));
                else if (dir == "pragma" || dir == "line" || dir.empty())
                {
                }
                else
                    m_diag.Error(loc, "unknown preprocessor directive '#" + dir + "'");
                continue;
            }
            if (!isActive())
                continue;
            std::set<std::string> hide;
            Expand(toks, 0, toks.size(), hide, m_out, 0);
        }
        if (!active.empty())
            m_diag.Error({file, line - 1, 1}, "missing #endif");
    }

    std::vector<Token> Take()
    {
        Token e;
        e.kind = TK_End;
        e.loc = m_out.empty() ? Loc{} : m_out.back().loc;
        m_out.push_back(e);
        return std::move(m_out);
    }

  private:
    std::string StripComments(const std::string& s, int file)
    {
        std::string r;
        r.reserve(s.size());
        size_t i = 0, n = s.size();
        int line = 1;
        while (i < n)
        {
            if (s[i] == '/' && i + 1 < n && s[i + 1] == '/')
            {
                while (i < n && s[i] != '\n')
                    ++i;
            }
            else if (s[i] == '/' && i + 1 < n && s[i + 1] == '*')
            {
                size_t e = s.find("*/", i + 2);
                if (e == std::string::npos)
                    m_diag.Error({file, line, 1}, "unterminated comment");
                for (size_t k = i; k < e + 2; ++k)
                    if (s[k] == '\n')
                    {
                        r += '\n';
                        ++line;
                    }
                r += ' ';
                i = e + 2;
            }
            else if (s[i] == '"')
            {
                size_t e = i + 1;
                while (e < n && s[e] != '"' && s[e] != '\n')
                    ++e;
                r.append(s, i, e - i + (e < n && s[e] == '"'));
                i = e + (e < n && s[e] == '"');
            }
            else
            {
                if (s[i] == '\n')
                    ++line;
                r += s[i] ? s[i] : ' ';
                ++i;
            }
        }
        return r;
    }

    void ParseDefine(const std::vector<Token>& rest, const Loc& loc)
    {
        if (rest.empty() || rest[0].kind != TK_Ident)
            m_diag.Error(loc, "#define expects a name");
        MacroDef d;
        size_t k = 1;
        // A function-like macro has "(" right after the name.
        if (rest.size() > 1 && rest[1].text == "(" && rest[1].loc.col == rest[0].loc.col + static_cast<int>(rest[0].text.size()))
        {
            d.function = true;
            k = 2;
            while (k < rest.size() && rest[k].text != ")")
            {
                if (rest[k].kind == TK_Ident)
                    d.params.push_back(rest[k].text);
                else if (rest[k].text != ",")
                    m_diag.Error(rest[k].loc, "bad macro parameter list");
                ++k;
            }
            if (k >= rest.size())
                m_diag.Error(loc, "missing ')' in macro parameter list");
            ++k;
        }
        d.body.assign(rest.begin() + k, rest.end());
        m_macros[rest[0].text] = std::move(d);
    }

    // Expands macros of toks[b, e) into out.
    void Expand(const std::vector<Token>& toks, size_t b, size_t e, std::set<std::string>& hide,
                std::vector<Token>& out, int depth)
    {
        if (depth > 64)
            m_diag.Error(b < toks.size() ? toks[b].loc : Loc{}, "macro expansion nested too deeply");
        for (size_t i = b; i < e; ++i)
        {
            const Token& t = toks[i];
            auto it = t.kind == TK_Ident && !hide.count(t.text) ? m_macros.find(t.text) : m_macros.end();
            if (it == m_macros.end())
            {
                out.push_back(t);
                continue;
            }
            const MacroDef& d = it->second;
            std::vector<Token> body;
            if (d.function)
            {
                if (i + 1 >= e || toks[i + 1].text != "(")
                {
                    out.push_back(t);
                    continue;
                }
                std::vector<std::vector<Token>> args(1);
                int level = 0;
                size_t j = i + 2;
                for (; j < e; ++j)
                {
                    const std::string& x = toks[j].text;
                    if (toks[j].kind == TK_Punct && x == "(")
                        ++level;
                    else if (toks[j].kind == TK_Punct && x == ")")
                    {
                        if (level == 0)
                            break;
                        --level;
                    }
                    else if (toks[j].kind == TK_Punct && x == "," && level == 0)
                    {
                        args.emplace_back();
                        continue;
                    }
                    args.back().push_back(toks[j]);
                }
                if (j >= e)
                    m_diag.Error(t.loc, "unterminated call of macro '" + t.text + "'");
                if (d.params.empty() && args.size() == 1 && args[0].empty())
                    args.clear();
                if (args.size() != d.params.size())
                    m_diag.Error(t.loc, "wrong number of arguments for macro '" + t.text + "'");
                for (size_t k = 0; k < d.body.size(); ++k)
                {
                    const Token& bt = d.body[k];
                    if (bt.text == "##" && !body.empty() && k + 1 < d.body.size())
                    {
                        Token nt = d.body[++k];
                        for (size_t p = 0; p < d.params.size(); ++p)
                            if (nt.kind == TK_Ident && nt.text == d.params[p] && !args[p].empty())
                                nt = args[p][0];
                        body.back().text += nt.text;
                        if (body.back().kind == TK_Number)
                            body.back().num = std::strtod(body.back().text.c_str(), nullptr);
                        continue;
                    }
                    size_t p = 0;
                    for (; p < d.params.size(); ++p)
                        if (bt.kind == TK_Ident && bt.text == d.params[p])
                            break;
                    if (p < d.params.size())
                    {
                        std::vector<Token> ex;
                        Expand(args[p], 0, args[p].size(), hide, ex, depth + 1);
                        body.insert(body.end(), ex.begin(), ex.end());
                    }
                    else
                        body.push_back(bt);
                }
                i = j;
            }
            else
                body = d.body;
            for (Token& bt : body)
                bt.loc = t.loc;
            hide.insert(t.text);
            Expand(body, 0, body.size(), hide, out, depth + 1);
            hide.erase(t.text);
        }
    }

    // #if expressions: integers, defined(), ! ~ - + * / % << >> < > <= >= == != & ^ | && || ?:
    long long Evaluate(const std::vector<Token>& rest, const Loc& loc)
    {
        std::vector<Token> pre;
        for (size_t i = 0; i < rest.size(); ++i)
        {
            if (rest[i].text == "defined")
            {
                size_t j = i + 1;
                bool paren = j < rest.size() && rest[j].text == "(";
                if (paren)
                    ++j;
                if (j >= rest.size())
                    m_diag.Error(loc, "defined expects a name");
                Token t;
                t.kind = TK_Number;
                t.num = m_macros.count(rest[j].text) ? 1 : 0;
                t.loc = rest[i].loc;
                pre.push_back(t);
                i = j + (paren ? 1 : 0);
                continue;
            }
            pre.push_back(rest[i]);
        }
        std::vector<Token> ex;
        std::set<std::string> hide;
        Expand(pre, 0, pre.size(), hide, ex, 0);
        m_expr = &ex;
        m_pos = 0;
        m_loc = loc;
        long long v = Cond();
        if (m_pos != ex.size())
            m_diag.Error(loc, "bad #if expression");
        return v;
    }
    const Token* Peek() { return m_pos < m_expr->size() ? &(*m_expr)[m_pos] : nullptr; }
    bool Accept(const char* s)
    {
        const Token* t = Peek();
        if (t && t->kind == TK_Punct && t->text == s)
        {
            ++m_pos;
            return true;
        }
        return false;
    }
    long long Cond()
    {
        long long c = Binary(0);
        if (Accept("?"))
        {
            long long a = Cond();
            if (!Accept(":"))
                m_diag.Error(m_loc, "bad #if expression");
            long long b = Cond();
            return c ? a : b;
        }
        return c;
    }
    long long Binary(int level)
    {
        static const std::vector<std::vector<std::string>> ops = {
            {"||"}, {"&&"}, {"|"}, {"^"}, {"&"}, {"==", "!="}, {"<", ">", "<=", ">="}, {"<<", ">>"}, {"+", "-"},
            {"*", "/", "%"}};
        if (level >= static_cast<int>(ops.size()))
            return Unary();
        long long v = Binary(level + 1);
        for (;;)
        {
            const Token* t = Peek();
            std::string op;
            if (t && t->kind == TK_Punct)
                for (const std::string& o : ops[level])
                    if (t->text == o)
                        op = o;
            if (op.empty())
                return v;
            ++m_pos;
            long long r = Binary(level + 1);
            if (op == "||") v = v || r;
            else if (op == "&&") v = v && r;
            else if (op == "|") v |= r;
            else if (op == "^") v ^= r;
            else if (op == "&") v &= r;
            else if (op == "==") v = v == r;
            else if (op == "!=") v = v != r;
            else if (op == "<") v = v < r;
            else if (op == ">") v = v > r;
            else if (op == "<=") v = v <= r;
            else if (op == ">=") v = v >= r;
            else if (op == "<<") v = (r >= 0 && r < 63) ? v << r : 0;
            else if (op == ">>") v = (r >= 0 && r < 63) ? v >> r : 0;
            else if (op == "+") v += r;
            else if (op == "-") v -= r;
            else if (op == "*") v *= r;
            else if (r == 0) m_diag.Error(m_loc, "division by zero in #if");
            else if (op == "/") v /= r;
            else v %= r;
        }
    }
    long long Unary()
    {
        if (Accept("!")) return !Unary();
        if (Accept("-")) return -Unary();
        if (Accept("+")) return Unary();
        if (Accept("~")) return ~Unary();
        if (Accept("("))
        {
            long long v = Cond();
            if (!Accept(")"))
                m_diag.Error(m_loc, "missing ')' in #if expression");
            return v;
        }
        const Token* t = Peek();
        if (!t)
            m_diag.Error(m_loc, "bad #if expression");
        ++m_pos;
        if (t->kind == TK_Number)
            return static_cast<long long>(t->num);
        if (t->kind == TK_Ident)
            return 0;  // an unknown name counts as 0
        m_diag.Error(t->loc, "bad #if expression");
    }

    IncludeHandler* m_include;
    Diagnostics& m_diag;
    std::map<std::string, MacroDef> m_macros;
    std::vector<Token> m_out;
    const std::vector<Token>* m_expr = nullptr;
    size_t m_pos = 0;
    Loc m_loc;
};
} // namespace

std::vector<Token> Preprocess(const std::string& text, const std::vector<Macro>& macros, IncludeHandler* include,
                              Diagnostics& diag)
{
    Preprocessor pp(include, diag);
    for (const Macro& m : macros)
        pp.Define(m.name, m.value);
    pp.Run(text, 0, 0);
    return pp.Take();
}
} // namespace hlsl
