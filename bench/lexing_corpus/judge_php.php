<?php
// Judges converted PHP files against their originals, many files per
// process. Reads "ORIGINAL<TAB>CONVERTED" lines on standard input and writes
// one JSON object per line: comment counts, parse errors and the first
// difference of the token streams without comments and whitespace.

// Open and close tags carry the whitespace after them; it is not code.
function php_tokens(string $src): array {
    $out = [];
    foreach (token_get_all($src) as $t) {
        if (!is_array($t)) {
            $out[] = [$t, null];
            continue;
        }
        [$id, $text, $line] = $t;
        if ($id === T_COMMENT || $id === T_DOC_COMMENT || $id === T_WHITESPACE) continue;
        if ($id === T_OPEN_TAG || $id === T_CLOSE_TAG) $text = trim($text);
        if ($id === T_INLINE_HTML) $text = preg_replace('/\s+/', ' ', trim($text));
        $out[] = [token_name($id) . ' ' . $text, $line];
    }
    return $out;
}

function php_comments(string $src): int {
    $n = 0;
    foreach (token_get_all($src) as $t) {
        if (is_array($t) && ($t[0] === T_COMMENT || $t[0] === T_DOC_COMMENT)) $n++;
    }
    return $n;
}

// The same check as `php -l`, without a process per file.
function parse_error(string $src): ?string {
    try {
        token_get_all($src, TOKEN_PARSE);
        return null;
    } catch (\ParseError $e) {
        return 'line ' . $e->getLine() . ': ' . $e->getMessage();
    } catch (\Throwable $e) {
        return get_class($e) . ': ' . $e->getMessage();
    }
}

// Lines are filled in from the neighbours for one-character tokens.
function with_lines(array $tokens): array {
    $line = 1;
    foreach ($tokens as $i => $t) {
        if ($t[1] === null) $tokens[$i][1] = $line;
        else $line = $t[1];
    }
    return $tokens;
}

function php_lint(string $file): ?string {
    $out = [];
    $rc = 0;
    exec(escapeshellarg(PHP_BINARY) . ' -l ' . escapeshellarg($file) . ' 2>&1', $out, $rc);
    if ($rc === 0) return null;
    foreach ($out as $l) if (stripos($l, 'error') !== false) return trim($l);
    return "exit $rc";
}

while (($line = fgets(STDIN)) !== false) {
    $line = rtrim($line, "\n");
    if ($line === '') continue;
    [$orig, $conv] = explode("\t", $line);
    $r = ['orig' => $orig, 'conv' => $conv];
    $a = file_get_contents($orig);
    $b = @file_get_contents($conv);
    if ($b === false) {
        $r['conv_error'] = 'no converted copy';
        echo json_encode($r, JSON_INVALID_UTF8_SUBSTITUTE | JSON_UNESCAPED_SLASHES), "\n";
        continue;
    }
    $r['comments_orig'] = php_comments($a);
    $r['comments_conv'] = php_comments($b);
    $ta = with_lines(php_tokens($a));
    $tb = with_lines(php_tokens($b));
    $n = min(count($ta), count($tb));
    for ($i = 0; $i < $n; $i++) {
        if ($ta[$i][0] !== $tb[$i][0]) break;
    }
    if ($i < $n || count($ta) !== count($tb)) {
        $oa = $ta[$i] ?? ['<end>', $ta ? end($ta)[1] : 1];
        $ob = $tb[$i] ?? ['<end>', $tb ? end($tb)[1] : 1];
        $r['diff'] = ['orig_line' => $oa[1], 'conv_line' => $ob[1], 'orig' => $oa[0], 'conv' => $ob[0]];
    }
    if ($a !== $b) {
        $ea = parse_error($a);
        if ($ea !== null) {
            $r['orig_note'] = "parse: $ea";
        } else {
            $eb = parse_error($b);
            // `php -l` confirms a rejection and gives its words.
            if ($eb !== null) $r['conv_error'] = 'php -l: ' . (php_lint($conv) ?? "(accepted) $eb");
        }
    }
    echo json_encode($r, JSON_INVALID_UTF8_SUBSTITUTE | JSON_UNESCAPED_SLASHES), "\n";
}
