in float vHeight;
uniform vec3 uSkyTop;
uniform vec3 uSkyBottom;
uniform float uStars;
out vec4 fragColor;
float Hash(vec2 p) {
    p = fract(p * vec2(0.1031, 0.1030));
    p += dot(p, p.yx + 33.33);
    return fract((p.x + p.y) * p.x);
}
void main() {
    float h = clamp(vHeight, 0.0, 1.0);
    vec3 color = mix(uSkyBottom, uSkyTop, h);
    if (uStars > 0.0) {
        // One star at most per cell of 3 x 3 pixels, fewer towards the horizon.
        vec2 cell = floor(gl_FragCoord.xy / 3.0);
        float pick = Hash(cell);
        if (pick < uStars * h && all(equal(mod(gl_FragCoord.xy, 3.0), vec2(1.5))))
            color = mix(color, vec3(1.0), 0.45 + 0.5 * fract(pick * 97.0));
    }
    fragColor = vec4(color, 1.0);
}
